// Whether the checks in a position can come from the last move. The side not to move cannot
// be in check at all, and the side to move can be in check only by what one move gives:
// the piece that moved, a line it opened, or both; never more than two pieces.
import { Chess, type Color, type Square } from 'chess.js';
import { kingSquare, opponent, pieceOf, sideName, squareAt, squareName, writePlacement, type Board } from './board.js';

const NAMES: Record<string, string> = { p: 'pawn', n: 'knight', b: 'bishop', r: 'rook', q: 'queen', k: 'king' };
const SLIDERS = new Set(['b', 'r', 'q']);

interface Checker {
  square: Square;
  type: string;
}

function checkersOf(chess: Chess, king: Square, by: Color): Checker[] {
  return chess.attackers(king, by).map((square) => ({ square, type: chess.get(square)!.type }));
}

/** True when both checkers stand on one line through the king: the nearer would block the other. */
function onOneLine(king: Square, a: Square, b: Square): boolean {
  const [kf, kr] = squareAt(king);
  const [af, ar] = squareAt(a);
  const [bf, br] = squareAt(b);
  return (af - kf) * (br - kr) === (bf - kf) * (ar - kr);
}

/**
 * Two checkers: one moved, the other's line was opened by that move. Only a bishop, rook or
 * queen can have a line opened; two bishops cannot (a bishop leaving one diagonal through the
 * king never reaches the other), nor two pieces on one line through the king.
 */
function doubleCheckProblem(king: Square, [a, b]: Checker[]): string | null {
  const pair = a.type === b.type ? `two ${NAMES[a.type]}s` : `a ${NAMES[a.type]} and a ${NAMES[b.type]}`;
  if (!SLIDERS.has(a.type) && !SLIDERS.has(b.type)) return `check from ${pair} at once, which no move can give`;
  if (a.type === 'b' && b.type === 'b') return `check from ${pair} at once, which no move can give`;
  if (onOneLine(king, a.square, b.square)) return `check from ${pair} on one line through the king, which no move can give`;
  return null;
}

/** A pawn still on its starting rank has not moved, and no move opens a pawn's attack. */
function unmovedPawnProblem(checkers: Checker[], by: Color): string | null {
  const home = by === 'w' ? 1 : 6;
  const pawn = checkers.find((c) => c.type === 'p' && squareAt(c.square)[1] === home);
  return pawn ? `check from the ${sideName(by)} pawn on ${pawn.square}, which has not moved yet` : null;
}

/**
 * With an en-passant square the last move was that pawn's double step: a check must come from
 * the pawn itself or from a line its leaving the start square opened.
 */
function enPassantCheckProblem(fen: string, board: Board, ep: string, checkers: Checker[], toMove: Color): string | null {
  if (checkers.length === 0) return null;
  const moved = opponent(toMove);
  const [file, skipped] = squareAt(ep);
  const dir = moved === 'w' ? 1 : -1;
  const to = squareName(file, skipped + dir);
  const refused = `an en-passant square on ${ep} while in check that the double step to ${to} cannot have given`;
  if (checkers.length > 1) return refused;
  if (checkers[0].square === to) return null;
  const before = board.map((row) => row.slice());
  before[skipped + dir][file] = null;
  before[skipped - dir][file] = pieceOf(moved, 'p');
  const [, ...rest] = fen.split(' ');
  const earlier = new Chess([writePlacement(before), ...rest.slice(0, 2), '-', ...rest.slice(3)].join(' '), { skipValidation: true });
  return earlier.isAttacked(squareName(...kingSquare(board, toMove)), moved) ? refused : null;
}

/** The reason the checks of a (materially sound) position cannot arise, or null. */
export function checkProblem(fen: string, board: Board, toMove: Color, ep: string): string | null {
  const chess = new Chess(fen, { skipValidation: true });
  const other = opponent(toMove);
  if (chess.isAttacked(squareName(...kingSquare(board, other)), toMove)) return 'the side not to move is in check';
  const king = squareName(...kingSquare(board, toMove));
  const checkers = checkersOf(chess, king, other);
  if (checkers.length > 2) return `${sideName(toMove)} is in check from ${checkers.length} pieces at once`;
  if (checkers.length === 2) {
    const problem = doubleCheckProblem(king, checkers);
    if (problem) return `${sideName(toMove)} is in ${problem}`;
  }
  return unmovedPawnProblem(checkers, other) ?? (ep === '-' ? null : enPassantCheckProblem(fen, board, ep, checkers, toMove));
}
