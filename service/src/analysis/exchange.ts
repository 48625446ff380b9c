// Static view of piece values and captures: what a side wins by starting the exchanges on a square.
import { Chess, type Color, type PieceSymbol, type Square } from 'chess.js';

export const PIECE_CP: Record<PieceSymbol, number> = { p: 100, n: 320, b: 330, r: 500, q: 900, k: 20000 };

export const opposite = (c: Color): Color => (c === 'w' ? 'b' : 'w');

function cheapestAttacker(chess: Chess, square: Square, by: Color): Square | null {
  let best: Square | null = null;
  for (const from of chess.attackers(square, by)) {
    if (!best || PIECE_CP[chess.get(from)!.type] < PIECE_CP[chess.get(best)!.type]) best = from;
  }
  return best;
}

/**
 * Material `side` gains (in centipawns, ≥ 0) by capturing on `square` and continuing the
 * exchange with its cheapest piece each time, either side free to stop. X-rays are seen
 * because each piece that has captured leaves its square.
 */
export function staticExchange(position: Chess, square: Square, side: Color): number {
  const target = position.get(square);
  if (!target || target.color === side) return 0;
  const chess = new Chess(position.fen(), { skipValidation: true });
  const gains: number[] = [];
  let onSquare = PIECE_CP[target.type];
  let mover = side;
  for (;;) {
    const from = cheapestAttacker(chess, square, mover);
    if (!from) break;
    const piece = chess.get(from)!;
    chess.remove(from);
    // A king may only take on an undefended square.
    if (piece.type === 'k' && chess.attackers(square, opposite(mover)).length > 0) break;
    gains.push(onSquare - (gains.at(-1) ?? 0));
    onSquare = PIECE_CP[piece.type];
    mover = opposite(mover);
  }
  for (let i = gains.length - 1; i > 0; i--) gains[i - 1] = Math.min(gains[i - 1], -gains[i]);
  return Math.max(0, gains[0] ?? 0);
}
