/** The part of a FEN that identifies a position: placement, side to move, castling, en passant. */
export function fenKey(fen: string): string {
  return fen.trim().split(/\s+/).slice(0, 4).join(' ');
}
