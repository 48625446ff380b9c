// A FEN's piece placement as an 8×8 grid, for the legality checks that look at pieces
// and squares directly.
import type { Color, Square } from 'chess.js';

/** [rank 0..7 from White's side][file 0..7], FEN letters or null. */
export type Board = (string | null)[][];

export const squareName = (file: number, rank: number) => `${'abcdefgh'[file]}${rank + 1}` as Square;
export const squareAt = (square: string): [number, number] => [square.charCodeAt(0) - 97, Number(square[1]) - 1];
export const sideName = (c: Color) => (c === 'w' ? 'white' : 'black');
export const opponent = (c: Color): Color => (c === 'w' ? 'b' : 'w');
export const pieceOf = (c: Color, type: string) => (c === 'w' ? type.toUpperCase() : type);

export function readBoard(placement: string): Board {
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

export function writePlacement(board: Board): string {
  return board
    .slice()
    .reverse()
    .map((row) => row.map((p) => p ?? '1').join('').replace(/1+/g, (run) => String(run.length)))
    .join('/');
}

export function count(board: Board, piece: string, onSquare?: (file: number, rank: number) => boolean): number {
  let n = 0;
  for (let rank = 0; rank < 8; rank++)
    for (let file = 0; file < 8; file++) if (board[rank][file] === piece && (!onSquare || onSquare(file, rank))) n++;
  return n;
}

/** The files of a side's pawns. */
export function pawnFiles(board: Board, color: Color): number[] {
  const files: number[] = [];
  for (let rank = 0; rank < 8; rank++) for (let file = 0; file < 8; file++) if (board[rank][file] === pieceOf(color, 'p')) files.push(file);
  return files;
}

export function kingSquare(board: Board, color: Color): [number, number] {
  const king = pieceOf(color, 'k');
  for (let rank = 0; rank < 8; rank++) for (let file = 0; file < 8; file++) if (board[rank][file] === king) return [file, rank];
  throw new Error('no king'); // counted before this is asked
}
