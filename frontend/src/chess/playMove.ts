import { Chess, type Move } from 'chess.js';
import { moveInfoOf } from './moveInfo';
import { treePositions } from './positions';
import { START_FEN, type MoveTree, type MoveTreeNode } from './tree';

export interface PlayedMove {
  readonly newTree: MoveTree;
  readonly newNodeId: number;
  readonly newMoveIndex: number;
}

/**
 * Plays a move (SAN, read permissively) at a point: follows the move or variation that
 * already holds it, else extends the node at its end or opens a new variation.
 * Null when the node is missing or the move is not legal there.
 */
export function playMoveAt(
  tree: MoveTree,
  nodeId: number,
  moveIndex: number,
  san: string,
  rootFen: string = START_FEN,
): PlayedMove | null {
  const at = tree.findIndex((node) => node.nodeId === nodeId);
  if (at < 0) return null;
  const node = tree[at];
  const positions = treePositions(tree, rootFen);
  const before = positions.fenAt(nodeId, moveIndex);
  const board = new Chess(before);
  let move: Move;
  try {
    move = board.move(san);
  } catch {
    return null;
  }
  const next = moveIndex + 1;
  if (node.moves[next] === move.san) return { newTree: tree, newNodeId: nodeId, newMoveIndex: next };

  const variation = tree.find((n) => n.parentNodeId === nodeId && n.edgeNodeIndex === next && n.moves[0] === move.san);
  if (variation) return { newTree: tree, newNodeId: variation.nodeId, newMoveIndex: 0 };

  const info = moveInfoOf(move);
  if (next >= node.moves.length) {
    const length = node.moves.length;
    const extended: MoveTreeNode = { ...node, moves: [...node.moves, move.san], metadata: [...(node.metadata ?? []), info] };
    const newTree = tree.map((n, i) => (i === at ? extended : n));
    positions.withAppendedMove(newTree, nodeId, length, board, move.after);
    return { newTree, newNodeId: nodeId, newMoveIndex: next };
  }

  const created: MoveTreeNode = {
    nodeId: 1 + tree.reduce((largest, n) => Math.max(largest, n.nodeId), -Infinity),
    parentNodeId: nodeId,
    edgeNodeIndex: next,
    moves: [move.san],
    metadata: [info],
  };
  const newTree = [...tree, created];
  positions.withNewNode(newTree, created, before, board, move.after);
  return { newTree, newNodeId: created.nodeId, newMoveIndex: 0 };
}
