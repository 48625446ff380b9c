// Checking positions that come from outside before anything (the engine above all) sees them.
import { Chess, DEFAULT_POSITION } from 'chess.js';
import { normalizeFen, positionProblem } from '../chess/legality.js';

export const START_FEN = DEFAULT_POSITION;

export class PositionError extends Error {}

/** Input that is well formed but more than the service takes on (a 413). */
export class TooLargeError extends PositionError {}

export { normalizeFen };

/** A legal position, or a PositionError saying what is wrong with the FEN. */
export function loadFen(fen: unknown): Chess {
  if (typeof fen !== 'string' || fen.trim() === '') throw new PositionError('A FEN position is required');
  const problem = positionProblem(fen);
  if (problem) throw new PositionError(problem);
  return new Chess(normalizeFen(fen));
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
