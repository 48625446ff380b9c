// The client's move tree as sent with a question: finding positions and the last move of a point.
import { Chess } from 'chess.js';
import { slicer } from '../util/slices.js';

export interface MoveTreeNode {
  nodeId: number;
  parentNodeId: number;
  edgeNodeIndex: number;
  moves: string[];
}

/** A point of the tree: the position after move `moveIndex` of a node (-1: the node's start). */
export interface TreePoint {
  nodeId: number;
  moveIndex: number;
}

/** A tree this size covers any study of a game; more is refused rather than walked. */
export const MAX_TREE_NODES = 5000;
export const MAX_TREE_MOVES = 5000;

/** The wire shape of one node, for the request's validation. */
export const MOVE_TREE_NODE = {
  nodeId: { type: 'integer', required: true },
  parentNodeId: { type: 'integer', required: true },
  edgeNodeIndex: { type: 'integer', required: true },
  moves: { type: 'string[]', required: true, maxItems: MAX_TREE_MOVES, itemMaxLength: 16 },
} as const;

export const treeMoveCount = (tree: MoveTreeNode[]) => tree.reduce((sum, n) => sum + n.moves.length, 0);

/** Root-first list of (node, moves played in it) leading to a point; null when the point is not in the tree. */
function pathTo(tree: MoveTreeNode[], point: TreePoint): { node: MoveTreeNode; played: number }[] | null {
  const byId = new Map(tree.map((n) => [n.nodeId, n]));
  let node = byId.get(point.nodeId);
  if (!node || point.moveIndex < -1 || point.moveIndex >= node.moves.length) return null;
  const path = [{ node, played: point.moveIndex + 1 }];
  const seen = new Set([node.nodeId]);
  while (node.parentNodeId !== -1) {
    const parent = byId.get(node.parentNodeId);
    if (!parent || seen.has(parent.nodeId)) return null;
    path.push({ node: parent, played: Math.min(node.edgeNodeIndex, parent.moves.length) });
    seen.add(parent.nodeId);
    node = parent;
  }
  return path.reverse();
}

/** The FEN at a point, or null when the point or a move on the way cannot be played. Plays in slices. */
export async function fenAt(tree: MoveTreeNode[], rootFen: string, point: TreePoint): Promise<string | null> {
  const path = pathTo(tree, point);
  if (!path) return null;
  const slices = slicer();
  try {
    const chess = new Chess(rootFen);
    for (const { node, played } of path) {
      for (let i = 0; i < played; i++) {
        chess.move(node.moves[i]);
        await slices.pause();
      }
    }
    return chess.fen();
  } catch {
    return null;
  }
}

/** The move that led to a point and the point before it, or null at the root's start. */
export function lastMove(tree: MoveTreeNode[], point: TreePoint): { san: string; before: TreePoint } | null {
  const path = pathTo(tree, point);
  if (!path) return null;
  for (let i = path.length - 1; i >= 0; i--) {
    const { node, played } = path[i];
    if (played > 0) return { san: node.moves[played - 1], before: { nodeId: node.nodeId, moveIndex: played - 2 } };
  }
  return null;
}
