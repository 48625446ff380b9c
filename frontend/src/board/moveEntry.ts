import { Chess, type Square } from 'chess.js';

export type PromotionPiece = 'q' | 'r' | 'b' | 'n';

/** The pieces a pawn reaching the last rank can become, in the chooser's order. */
export const PROMOTION_PIECES: readonly (readonly [piece: PromotionPiece, name: string])[] = [
  ['q', 'Queen'],
  ['r', 'Rook'],
  ['b', 'Bishop'],
  ['n', 'Knight'],
];

function board(fen: string): Chess | null {
  try {
    return new Chess(fen);
  } catch {
    return null;
  }
}

/** The squares the piece on `from` can move to in `fen`; empty for an empty square or the side not to move. */
export function legalTargets(fen: string, from: string): string[] {
  const moves = board(fen)?.moves({ square: from as Square, verbose: true }) ?? [];
  return [...new Set(moves.map((move) => move.to))];
}

/** Whether moving from `from` to `to` in `fen` is a legal pawn move to the last rank, which needs a piece chosen. */
export function needsPromotionChoice(fen: string, from: string, to: string): boolean {
  const moves = board(fen)?.moves({ square: from as Square, verbose: true }) ?? [];
  return moves.some((move) => move.to === to && move.promotion !== undefined);
}

/** The SAN of the move from `from` to `to` in `fen` (promoting to `promotion` where it promotes); null when illegal. */
export function entryMoveSan(fen: string, from: string, to: string, promotion: PromotionPiece = 'q'): string | null {
  try {
    return board(fen)?.move({ from, to, promotion }).san ?? null;
  } catch {
    return null;
  }
}
