// Whether a FEN describes a position that can arise in a game of chess. Every position that
// comes from outside passes this one check before anything (the engine above all) sees it:
// an engine given castling rights without a rook, or a king that can be taken, may crash.
import { Chess, validateFen, type Color, type Square } from 'chess.js';

/** The FEN with its fields separated by single blanks. */
export const normalizeFen = (fen: string) => fen.trim().split(/\s+/).join(' ');

/** Move counters above this are no game anyone played, and overflow some engines' integers. */
const MAX_COUNTER = 99_999;

type Board = (string | null)[][]; // [rank 0..7 from White's side][file 0..7], FEN letters

const squareName = (file: number, rank: number) => `${'abcdefgh'[file]}${rank + 1}` as Square;
const sideName = (c: Color) => (c === 'w' ? 'white' : 'black');
const pieceOf = (c: Color, type: string) => (c === 'w' ? type.toUpperCase() : type);

function readBoard(placement: string): Board {
  const board: Board = Array.from({ length: 8 }, () => Array<string | null>(8).fill(null));
  placement.split('/').forEach((row, i) => {
    let file = 0;
    for (const ch of row) {
      if (/\d/.test(ch)) file += Number(ch);
      else board[7 - i][file++] = ch;
    }
  });
  return board;
}

function count(board: Board, piece: string, onSquare?: (file: number, rank: number) => boolean): number {
  let n = 0;
  for (let rank = 0; rank < 8; rank++)
    for (let file = 0; file < 8; file++) if (board[rank][file] === piece && (!onSquare || onSquare(file, rank))) n++;
  return n;
}

function kingSquare(board: Board, color: Color): [number, number] {
  const king = pieceOf(color, 'k');
  for (let rank = 0; rank < 8; rank++) for (let file = 0; file < 8; file++) if (board[rank][file] === king) return [file, rank];
  throw new Error('no king'); // counted before this is asked
}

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
  return null;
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
function enPassantProblem(board: Board, ep: string, toMove: Color): string | null {
  if (ep === '-') return null;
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
  const rules = castlingProblem(board, rights) ?? enPassantProblem(board, ep, toMove);
  if (rules) return `Invalid FEN: ${rules}`;

  const chess = new Chess(fen, { skipValidation: true });
  const other: Color = toMove === 'w' ? 'b' : 'w';
  const [otherFile, otherRank] = other === 'w' ? [wf, wr] : [bf, br];
  if (chess.isAttacked(squareName(otherFile, otherRank), toMove)) return 'Invalid FEN: the side not to move is in check';
  const [ownFile, ownRank] = toMove === 'w' ? [wf, wr] : [bf, br];
  const checkers = chess.attackers(squareName(ownFile, ownRank), other).length;
  if (checkers > 2) return `Invalid FEN: ${sideName(toMove)} is in check from ${checkers} pieces at once`;
  return null;
}
