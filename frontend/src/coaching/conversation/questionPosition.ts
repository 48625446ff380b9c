import { fenKey, findPosition, moveInfoAt, rootFenFromPgn } from '../../chess';
import type { BoardState } from '../../store/types';

/**
 * The board a question is about. Without `fen`, or when it is the board's own position, the
 * board itself. Otherwise that position: at its point in the board's move tree when the tree
 * holds it (so the coach sees the game around it), else alone, without a tree.
 */
export function boardForQuestion(board: BoardState | null, fen?: string | null): BoardState | null {
  if (!fen || (board && fenKey(board.fen) === fenKey(fen))) return board;
  const orientation = board?.orientation ?? 'white';
  const tree = board?.moveTree ?? null;
  const point = tree ? findPosition(tree, fen, rootFenFromPgn(board?.pgn)) : null;
  if (!board || !tree || !point) return { fen, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation };
  const lastMove = moveInfoAt(tree, point.nodeId, point.moveIndex) ?? undefined;
  return { ...board, fen, activeNodeId: point.nodeId, activeMoveIndex: point.moveIndex + 1, lastMove };
}
