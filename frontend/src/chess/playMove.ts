import { Chess, type Move } from 'chess.js';
import { acceptedMove, type AcceptedMove } from './acceptedMove';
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
  if (!tree.some((node) => node.nodeId === nodeId)) return null;
  const board = new Chess(treePositions(tree, rootFen).fenAt(nodeId, moveIndex));
  let move: Move;
  try {
    move = board.move(san);
  } catch {
    return null;
  }
  return addMoveAt(tree, nodeId, moveIndex, acceptedMove(move, board), rootFen);
}

/** playMoveAt for a move already accepted at the point's position (`move.before`). */
export function addMoveAt(tree: MoveTree, nodeId: number, moveIndex: number, move: AcceptedMove, rootFen: string): PlayedMove | null {
  const at = tree.findIndex((node) => node.nodeId === nodeId);
  if (at < 0) return null;
  const node = tree[at];
  const next = moveIndex + 1;
  if (node.moves[next] === move.san) return { newTree: tree, newNodeId: nodeId, newMoveIndex: next };

  const variation = tree.find((n) => n.parentNodeId === nodeId && n.edgeNodeIndex === next && n.moves[0] === move.san);
  if (variation) return { newTree: tree, newNodeId: variation.nodeId, newMoveIndex: 0 };

  const positions = treePositions(tree, rootFen);
  if (next >= node.moves.length) {
    const extended: MoveTreeNode = { ...node, moves: [...node.moves, move.san], metadata: [...(node.metadata ?? []), move.info] };
    const newTree = tree.map((n, i) => (i === at ? extended : n));
    positions.withAppendedMove(newTree, nodeId, node.moves.length, move);
    return { newTree, newNodeId: nodeId, newMoveIndex: next };
  }

  const created: MoveTreeNode = {
    nodeId: 1 + tree.reduce((largest, n) => Math.max(largest, n.nodeId), -Infinity),
    parentNodeId: nodeId,
    edgeNodeIndex: next,
    moves: [move.san],
    metadata: [move.info],
  };
  const newTree = [...tree, created];
  positions.withNewNode(newTree, created, move);
  return { newTree, newNodeId: created.nodeId, newMoveIndex: 0 };
}
