import { Chess } from 'chess.js';
import { START_FEN } from '../chess';

/**
 * The position a board shows and enters moves from: a placement-only FEN is completed
 * with " w - - 0 1"; a FEN the rules library refuses gives the standard start position.
 */
export function usableFen(fen: string | null | undefined): string {
  const text = (fen ?? '').trim();
  const completed = /\s/.test(text) ? text : `${text} w - - 0 1`;
  try {
    new Chess(completed);
    return completed;
  } catch {
    return START_FEN;
  }
}

const mainLines = new Map<string, readonly string[]>();

/** The main-line moves (SAN) of a PGN text as the rules library reads it; empty when it cannot. */
export function pgnMainLine(pgn: string | null | undefined): readonly string[] {
  if (!pgn) return [];
  const known = mainLines.get(pgn);
  if (known) return known;
  let moves: readonly string[] = [];
  try {
    const board = new Chess();
    board.loadPgn(pgn);
    moves = board.history();
  } catch {
    // An unreadable text has no main line to step through.
  }
  // Boards re-render on every step; the same few texts are read again and again.
  if (mainLines.size > 32) mainLines.clear();
  mainLines.set(pgn, moves);
  return moves;
}
