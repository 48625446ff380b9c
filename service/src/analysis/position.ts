// Checking positions that come from outside before anything (the engine above all) sees them.
import { Chess, DEFAULT_POSITION, validateFen, type Color } from 'chess.js';

export const START_FEN = DEFAULT_POSITION;

export class PositionError extends Error {}

/** The FEN with its fields separated by single blanks. */
export const normalizeFen = (fen: string) => fen.trim().split(/\s+/).join(' ');

/** A playable position, or a PositionError saying what is wrong with the FEN. */
export function loadFen(fen: unknown): Chess {
  if (typeof fen !== 'string' || fen.trim() === '') throw new PositionError('A FEN position is required');
  const text = normalizeFen(fen);
  const check = validateFen(text);
  if (!check.ok) throw new PositionError(check.error ?? 'Invalid FEN');
  const chess = new Chess(text);
  // The side that just moved cannot have left its king in check.
  const other: Color = chess.turn() === 'w' ? 'b' : 'w';
  const [king] = chess.findPiece({ type: 'k', color: other });
  if (king && chess.isAttacked(king, chess.turn())) {
    throw new PositionError('Invalid FEN: the side not to move is in check');
  }
  return chess;
}

/** The first four FEN fields: positions that differ only in move counters are the same. */
export function fenKey(fen: string): string {
  return fen.trim().split(/\s+/).slice(0, 4).join(' ');
}

/** UCI move (e2e4, e7e8q) played from a position: its SAN and the position after it, or null. */
export function playUci(chess: Chess, uci: string): { san: string; fen: string } | null {
  try {
    const m = chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    const after = chess.fen();
    chess.undo();
    return { san: m.san, fen: after };
  } catch {
    return null;
  }
}

/** The SAN moves of a UCI line from a position, stopping at the first move that cannot be played. */
export function uciLineToSan(fen: string, uci: string[]): string[] {
  const chess = new Chess(fen);
  const out: string[] = [];
  for (const u of uci) {
    try {
      out.push(chess.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] }).san);
    } catch {
      break;
    }
  }
  return out;
}
