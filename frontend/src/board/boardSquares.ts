import type { Orientation } from '../store/types';

const FILES = 'abcdefgh';

/** One square as a board draws it, top-left first. */
export interface DrawnSquare {
  readonly square: string;
  readonly light: boolean;
  /** The widget's piece code ("wP", "bK"), or null for an empty square. */
  readonly piece: string | null;
  /** The rank written on the square, on the left edge only. */
  readonly rank: string | null;
  /** The file written on the square, on the bottom edge only. */
  readonly file: string | null;
}

/** The pieces of a FEN's placement by square ("e4" → "wP"); an unreadable row adds none of its own. */
export function piecesBySquare(fen: string): Map<string, string> {
  const rows = fen.trim().split(/\s+/)[0].split('/');
  const pieces = new Map<string, string>();
  rows.slice(0, 8).forEach((row, r) => {
    let file = 0;
    for (const c of row) {
      if (/[1-8]/.test(c)) file += Number(c);
      else if (/[pnbrqk]/i.test(c) && file < 8) {
        const white = c === c.toUpperCase();
        pieces.set(`${FILES[file]}${8 - r}`, `${white ? 'w' : 'b'}${c.toUpperCase()}`);
        file += 1;
      }
    }
  });
  return pieces;
}

/** The 64 squares of a FEN's placement as seen from `orientation`; an unreadable row leaves its squares empty. */
export function drawnSquares(fen: string, orientation: Orientation): DrawnSquare[] {
  const pieces = piecesBySquare(fen);
  const squares: DrawnSquare[] = [];
  for (let r = 0; r < 8; r++) {
    for (let c = 0; c < 8; c++) {
      const file = orientation === 'black' ? FILES[7 - c] : FILES[c];
      const rank = String(orientation === 'black' ? r + 1 : 8 - r);
      const square = `${file}${rank}`;
      squares.push({
        square,
        light: (r + c) % 2 === 0,
        piece: pieces.get(square) ?? null,
        rank: c === 0 ? rank : null,
        file: r === 7 ? file : null,
      });
    }
  }
  return squares;
}
