import { fenKey, findPosition, moveInfoAt, positionAt, rootFenFromPgn } from '../chess';
import type { BoardState } from './types';

/**
 * The board with its point where its position is. A board put up on a position alone (a session
 * reopened on the last position visited, a question's snapshot from a stored transcript) points
 * at the tree's start: once it has its tree, the point moves to the first point holding that
 * position, so the move label, the highlighted move and the arrow keys start from what is shown.
 * A board already at its position, or whose position the tree does not hold, is returned as it is.
 */
export function withPointAtPosition(board: BoardState): BoardState {
  const tree = board.moveTree;
  if (!tree) return board;
  try {
    const rootFen = rootFenFromPgn(board.pgn);
    if (fenKey(positionAt(tree, board.activeNodeId, board.activeMoveIndex - 1, rootFen)) === fenKey(board.fen)) return board;
    const point = findPosition(tree, board.fen, rootFen);
    if (!point) return board;
    return {
      ...board,
      activeNodeId: point.nodeId,
      activeMoveIndex: point.moveIndex + 1,
      lastMove: moveInfoAt(tree, point.nodeId, point.moveIndex) ?? undefined,
    };
  } catch {
    // A root position the rules library refuses: its tree cannot be replayed.
    return board;
  }
}
