import { findPosition, rootFenFromPgn, type MoveTree, type TreePoint } from '../chess';

const MAIN_LINE = 0;

/**
 * The main-line point after move `moveIndex` (−1: the game's start). When the board's main
 * line no longer reaches it (moves deleted), the first point showing `fen` is used instead.
 */
export function mainLinePoint(tree: MoveTree | null, pgn: string | undefined, moveIndex: number, fen: string | null): TreePoint | null {
  if (!tree) return null;
  const mainLine = tree.find((node) => node.nodeId === MAIN_LINE);
  if (mainLine && moveIndex >= -1 && moveIndex < mainLine.moves.length) return { nodeId: MAIN_LINE, moveIndex };
  if (!fen) return null;
  try {
    return findPosition(tree, fen, rootFenFromPgn(pgn));
  } catch {
    return null;
  }
}
