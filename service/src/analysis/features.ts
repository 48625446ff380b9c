// Positional and tactical features of a position, read from the board with the rules library.
// Engine lines, when given, confirm the side to move's tactics and count the reasonable moves.
import { Chess, type Color, type Move, type PieceSymbol, type Square } from 'chess.js';
import type {
  GamePhase, KingFeatures, MotifDetail, PawnFeatures, PositionFeatures, StockfishLine,
} from '../../../frontend/src/api/wire/analysis.js';
import { opposite, PIECE_CP, staticExchange } from './exchange.js';
import { loadFen } from './position.js';
import { lineEval } from './stockfish-result.js';
import { winningChances } from './win-model.js';

/** A move that loses less than this much winning chance counts as reasonable. */
const REASONABLE_LOSS = 0.1;

const sideName = (c: Color) => (c === 'w' ? 'white' : 'black');
const fileOf = (sq: Square) => sq.charCodeAt(0) - 97;
const rankOf = (sq: Square) => Number(sq[1]) - 1;
const squareAt = (file: number, rank: number) => `${String.fromCharCode(97 + file)}${rank + 1}` as Square;
const onBoard = (file: number, rank: number) => file >= 0 && file < 8 && rank >= 0 && rank < 8;

function pieces(chess: Chess, color?: Color): { square: Square; type: PieceSymbol; color: Color }[] {
  return chess.board().flat().flatMap((p) => (p && (!color || p.color === color) ? [p] : []));
}

export function materialBalance(chess: Chess): number {
  return pieces(chess).reduce((s, p) => s + (p.type === 'k' ? 0 : (p.color === 'w' ? 1 : -1) * PIECE_CP[p.type]), 0);
}

const PHASE_WEIGHT: Record<PieceSymbol, number> = { p: 0, n: 1, b: 1, r: 2, q: 4, k: 0 };

/** Phase from the pieces left (24 = all) and, early on, the move number. */
export function gamePhase(chess: Chess): GamePhase {
  const weight = pieces(chess).reduce((s, p) => s + PHASE_WEIGHT[p.type], 0);
  if (weight <= 2) return 'late_endgame';
  if (weight <= 8) return 'endgame';
  if (chess.moveNumber() <= 10 && weight >= 20) return 'opening';
  return 'middlegame';
}

function pawnFeatures(chess: Chess, color: Color): PawnFeatures {
  const own = pieces(chess, color).filter((p) => p.type === 'p');
  const theirs = pieces(chess, opposite(color)).filter((p) => p.type === 'p');
  const ahead = (from: Square, to: Square) => (color === 'w' ? rankOf(to) > rankOf(from) : rankOf(to) < rankOf(from));
  const byFile = (f: number) => own.filter((p) => fileOf(p.square) === f).length;
  const out: PawnFeatures = { passed: [], isolated: [], doubled: [] };
  for (const p of own) {
    const f = fileOf(p.square);
    if (!theirs.some((t) => Math.abs(fileOf(t.square) - f) <= 1 && ahead(p.square, t.square))) out.passed.push(p.square);
    if (byFile(f - 1) === 0 && byFile(f + 1) === 0) out.isolated.push(p.square);
    if (byFile(f) > 1) out.doubled.push(p.square);
  }
  return out;
}

/**
 * King exposure: missing shield pawns in front of the king (weighted down when the enemy has
 * no queen), plus half a point per square next to the king the enemy attacks, plus one in check.
 */
function kingFeatures(chess: Chess, color: Color): KingFeatures {
  const [king] = chess.findPiece({ type: 'k', color });
  const enemy = opposite(color);
  const kf = fileOf(king);
  const kr = rankOf(king);
  const forward = color === 'w' ? 1 : -1;
  let missing = 0;
  for (let f = kf - 1; f <= kf + 1; f++) {
    if (f < 0 || f > 7) continue;
    const shielded = [1, 2].some((d) => {
      if (!onBoard(f, kr + d * forward)) return false;
      const p = chess.get(squareAt(f, kr + d * forward));
      return p?.type === 'p' && p.color === color;
    });
    if (!shielded) missing++;
  }
  const enemyQueen = chess.findPiece({ type: 'q', color: enemy }).length > 0;
  let attacked = 0;
  for (let df = -1; df <= 1; df++) {
    for (let dr = -1; dr <= 1; dr++) {
      if ((df || dr) && onBoard(kf + df, kr + dr) && chess.isAttacked(squareAt(kf + df, kr + dr), enemy)) attacked++;
    }
  }
  const inCheck = chess.isAttacked(king, enemy) ? 1 : 0;
  const score = missing * (enemyQueen ? 1 : 0.5) + attacked * 0.5 + inCheck;
  const homeRank = color === 'w' ? 0 : 7;
  return {
    square: king,
    king_exposure_score: Math.round(score * 10) / 10,
    castled: kr === homeRank && [0, 1, 2, 6, 7].includes(kf),
  };
}

/** Enemy pieces the piece on `from` attacks and that it wins something against. */
function forkTargets(chess: Chess, from: Square): Square[] {
  const attacker = chess.get(from)!;
  const enemy = opposite(attacker.color);
  return pieces(chess, enemy)
    .filter((t) => chess.attackers(t.square, attacker.color).includes(from))
    .filter((t) => t.type === 'k' || PIECE_CP[t.type] > PIECE_CP[attacker.type] || chess.attackers(t.square, enemy).length === 0)
    .map((t) => t.square);
}

/** A forking piece only counts when the other side cannot simply win it. */
const safeOn = (chess: Chess, square: Square) => staticExchange(chess, square, opposite(chess.get(square)!.color)) === 0;

function forksOnBoard(chess: Chess, color: Color): MotifDetail[] {
  return pieces(chess, color).flatMap((p) => {
    const targets = forkTargets(chess, p.square);
    return targets.length >= 2 && safeOn(chess, p.square)
      ? [{ motif: 'fork' as const, side: sideName(color), square: p.square, targets }] : [];
  });
}

function forkMoves(chess: Chess, moves: Move[]): MotifDetail[] {
  const out: MotifDetail[] = [];
  for (const m of moves) {
    chess.move(m);
    const targets = forkTargets(chess, m.to);
    if (targets.length >= 2 && safeOn(chess, m.to)) {
      out.push({ motif: 'fork', side: sideName(m.color), square: m.to, targets, move_san: m.san });
    }
    chess.undo();
  }
  return out;
}

const RAYS: Record<'b' | 'r', [number, number][]> = {
  b: [[1, 1], [1, -1], [-1, 1], [-1, -1]],
  r: [[1, 0], [-1, 0], [0, 1], [0, -1]],
};

/**
 * Enemy pieces pinned by `color`'s long-range pieces to the king, or to a piece worth more than
 * the one in front that the pinner would win (worth more than the pinner, or undefended).
 */
function pins(chess: Chess, color: Color): MotifDetail[] {
  const out: MotifDetail[] = [];
  for (const p of pieces(chess, color)) {
    const dirs = p.type === 'q' ? [...RAYS.b, ...RAYS.r] : p.type === 'b' || p.type === 'r' ? RAYS[p.type] : [];
    for (const [df, dr] of dirs) {
      const seen: { square: Square; type: PieceSymbol; color: Color }[] = [];
      for (let f = fileOf(p.square) + df, r = rankOf(p.square) + dr; onBoard(f, r) && seen.length < 2; f += df, r += dr) {
        const q = chess.get(squareAt(f, r));
        if (q) seen.push({ ...q, square: squareAt(f, r) });
      }
      const [front, back] = seen;
      const wins = (t: { square: Square; type: PieceSymbol }) => t.type === 'k'
        || (PIECE_CP[t.type] > PIECE_CP[front.type]
          && (PIECE_CP[t.type] > PIECE_CP[p.type] || chess.attackers(t.square, opposite(color)).length === 0));
      if (front && back && front.color !== color && back.color !== color && front.type !== 'k' && wins(back)) {
        out.push({ motif: 'pin', side: sideName(color), square: p.square, targets: [front.square, back.square] });
      }
    }
  }
  return out;
}

function freePieces(chess: Chess, color: Color): MotifDetail[] {
  return pieces(chess, opposite(color)).flatMap((t) => {
    if (t.type === 'k' || staticExchange(chess, t.square, color) <= 0) return [];
    return [{ motif: 'free_piece' as const, side: sideName(color), square: t.square, targets: [t.square] }];
  });
}

/** Moves (UCI) the engine rates within a reasonable loss of its best move. */
function reasonableMoves(lines: StockfishLine[], toMove: Color): Set<string> {
  if (lines.length === 0) return new Set();
  const sign = toMove === 'w' ? 1 : -1;
  const best = sign * winningChances(lineEval(lines[0]));
  return new Set(lines.filter((l) => best - sign * winningChances(lineEval(l)) < REASONABLE_LOSS).map((l) => l.move_uci));
}

export function positionFeatures(fen: string, lines?: StockfishLine[]): PositionFeatures {
  const chess = loadFen(fen);
  const toMove = chess.turn();
  const waiting = opposite(toMove);
  const legal = chess.moves({ verbose: true });
  const reasonable = lines ? reasonableMoves(lines, toMove) : null;
  const confirmed = (m: Move) => !reasonable || reasonable.has(m.lan);

  // The side to move can act on a motif now: keep only what its legal, engine-approved moves reach.
  const freeNow = freePieces(chess, toMove).filter((d) => legal.some((m) => m.to === d.square && confirmed(m)));
  const forksNow = [
    ...forksOnBoard(chess, toMove),
    ...forkMoves(chess, legal.filter(confirmed)),
  ];
  const details: MotifDetail[] = [
    ...forksNow, ...forksOnBoard(chess, waiting),
    ...pins(chess, 'w'), ...pins(chess, 'b'),
    ...freeNow, ...freePieces(chess, waiting),
  ];
  const has = (motif: MotifDetail['motif'], side: 'white' | 'black') => details.some((d) => d.motif === motif && d.side === side);
  return {
    tactical_motifs: {
      forks_white: has('fork', 'white'),
      forks_black: has('fork', 'black'),
      pins_white: has('pin', 'white'),
      pins_black: has('pin', 'black'),
      free_pieces_white: has('free_piece', 'white'),
      free_pieces_black: has('free_piece', 'black'),
      details,
    },
    material_balance_cp: materialBalance(chess),
    pawn_white: pawnFeatures(chess, 'w'),
    pawn_black: pawnFeatures(chess, 'b'),
    king_white: kingFeatures(chess, 'w'),
    king_black: kingFeatures(chess, 'b'),
    game_phase: gamePhase(chess),
    viable_moves_count: legal.length === 0 ? 0 : reasonable ? reasonable.size : null,
  };
}
