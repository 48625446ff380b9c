// Whether a FEN describes a position that can arise in a game of chess. Every position that
// comes from outside passes this one check before anything (the engine above all) sees it:
// an engine given castling rights without a rook, or a king that can be taken, may crash.
import { validateFen, type Color } from 'chess.js';
import { count, kingSquare, opponent, pawnFiles, pieceOf, readBoard, sideName, squareName, type Board } from './board.js';
import { checkProblem } from './checks.js';

/** The FEN with its fields separated by single blanks. */
export const normalizeFen = (fen: string) => fen.trim().split(/\s+/).join(' ');

/** Move counters above this are no game anyone played, and overflow some engines' integers. */
const MAX_COUNTER = 99_999;

/** More pieces than a side starts with, or promoted pieces beyond the pawns it has lost. */
function materialProblem(board: Board, color: Color): string | null {
  const side = sideName(color);
  const n = (type: string, onSquare?: (file: number, rank: number) => boolean) => count(board, pieceOf(color, type), onSquare);
  const pawns = n('p');
  if (pawns > 8) return `${side} has ${pawns} pawns`;
  const total = ['p', 'n', 'b', 'r', 'q', 'k'].reduce((s, t) => s + n(t), 0);
  if (total > 16) return `${side} has ${total} pieces`;
  const light = n('b', (f, r) => (f + r) % 2 === 1);
  const dark = n('b', (f, r) => (f + r) % 2 === 0);
  const promoted = Math.max(0, n('q') - 1) + Math.max(0, n('r') - 2) + Math.max(0, n('n') - 2)
    + Math.max(0, light - 1) + Math.max(0, dark - 1);
  if (promoted > 8 - pawns) return `${side} has more promoted pieces (${promoted}) than missing pawns (${8 - pawns})`;
  const needed = pawnCaptures(pawnFiles(board, color));
  const other = opponent(color);
  const lost = 16 - ['p', 'n', 'b', 'r', 'q', 'k'].reduce((s, t) => s + count(board, pieceOf(other, t)), 0);
  if (needed > lost) {
    const pieces = (n: number, what: string) => `${n} ${what}${n === 1 ? '' : 's'}`;
    return `${side}'s pawns need ${pieces(needed, 'capture')} to stand on their files, but ${sideName(other)} has lost ${pieces(lost, 'piece')}`;
  }
  // A pawn gets past the other side's pawn on its file only when one of them captured.
  if (promoted > 0 && lost === 0 && total === 16) return `${side} has a promoted piece, but no capture can have let a pawn through`;
  return null;
}

/**
 * The fewest captures that put pawns on these files: a pawn changes file only by capturing,
 * one file per capture, and the pawns started one on each file.
 */
function pawnCaptures(files: number[]): number {
  const sorted = [...files].sort((a, b) => a - b);
  // best[j]: cheapest way to give the pawns so far distinct start files below j (order kept, which is optimal on a line).
  let best = Array<number>(9).fill(0);
  sorted.forEach((file, i) => {
    const next = Array<number>(9).fill(Infinity);
    for (let j = i + 1; j <= 8; j++) next[j] = Math.min(next[j - 1], best[j - 1] + Math.abs(file - (j - 1)));
    best = next;
  });
  return best[8];
}

const CASTLING: Record<string, { color: Color; rookFile: number; wing: string }> = {
  K: { color: 'w', rookFile: 7, wing: 'kingside' },
  Q: { color: 'w', rookFile: 0, wing: 'queenside' },
  k: { color: 'b', rookFile: 7, wing: 'kingside' },
  q: { color: 'b', rookFile: 0, wing: 'queenside' },
};

function castlingProblem(board: Board, rights: string): string | null {
  if (!/^(-|K?Q?k?q?)$/.test(rights)) return `castling rights "${rights}" are not written as KQkq or -`;
  for (const letter of rights === '-' ? [] : rights.split('')) {
    const { color, rookFile, wing } = CASTLING[letter];
    const rank = color === 'w' ? 0 : 7;
    if (board[rank][4] !== pieceOf(color, 'k') || board[rank][rookFile] !== pieceOf(color, 'r')) {
      return `${sideName(color)} may castle ${wing} (${letter}) but its king is not on ${squareName(4, rank)} with a rook on ${squareName(rookFile, rank)}`;
    }
  }
  return null;
}

/** The en-passant square must be the one a pawn of the side that just moved skipped. */
function enPassantProblem(board: Board, ep: string, toMove: Color, halfMoves: number): string | null {
  if (ep === '-') return null;
  if (halfMoves !== 0) return `the en-passant square ${ep} follows a pawn move, but the half-move clock is ${halfMoves}, not 0`;
  const file = ep.charCodeAt(0) - 97;
  const moved: Color = toMove === 'w' ? 'b' : 'w';
  const dir = moved === 'w' ? 1 : -1;
  const skipped = moved === 'w' ? 2 : 5;
  const ok = Number(ep[1]) - 1 === skipped
    && board[skipped][file] === null
    && board[skipped - dir][file] === null
    && board[skipped + dir][file] === pieceOf(moved, 'p');
  return ok ? null : `no ${sideName(moved)} pawn move can have left the en-passant square ${ep}`;
}

/** The reason a FEN is not a legal position, or null when it is one. */
export function positionProblem(text: string): string | null {
  const fen = normalizeFen(text);
  const syntax = validateFen(fen);
  if (!syntax.ok) return syntax.error ?? 'Invalid FEN';
  const [placement, turn, rights, ep, half, full] = fen.split(' ');
  const toMove = turn as Color;
  if (!/^\d{1,5}$/.test(half) || !/^\d{1,5}$/.test(full) || Number(full) < 1 || Number(full) > MAX_COUNTER) {
    return 'Invalid FEN: the move counters must be whole numbers below 100000';
  }
  const board = readBoard(placement);
  for (const color of ['w', 'b'] as Color[]) {
    const kings = count(board, pieceOf(color, 'k'));
    if (kings !== 1) return `Invalid FEN: ${sideName(color)} has ${kings} kings; each side needs exactly one`;
  }
  if ([0, 7].some((rank) => board[rank].some((p) => p === 'P' || p === 'p'))) return 'Invalid FEN: a pawn stands on the first or last rank';
  for (const color of ['w', 'b'] as Color[]) {
    const problem = materialProblem(board, color);
    if (problem) return `Invalid FEN: ${problem}`;
  }
  const [wf, wr] = kingSquare(board, 'w');
  const [bf, br] = kingSquare(board, 'b');
  if (Math.abs(wf - bf) <= 1 && Math.abs(wr - br) <= 1) return 'Invalid FEN: the kings stand next to each other';
  const rules = castlingProblem(board, rights) ?? enPassantProblem(board, ep, toMove, Number(half));
  if (rules) return `Invalid FEN: ${rules}`;
  const played = 2 * (Number(full) - 1) + (toMove === 'b' ? 1 : 0);
  if (Number(half) > played) {
    return `Invalid FEN: the half-move clock (${Number(half)}) counts more moves than move ${full} allows (${played})`;
  }
  const checks = checkProblem(fen, board, toMove, ep);
  if (checks) return `Invalid FEN: ${checks}`;
  return null;
}
