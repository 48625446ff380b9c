// The client's move tree as sent with a question: finding positions and the last move of a point.
import { Chess } from 'chess.js';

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

/** The tree when it has the wire shape, else null (the answer then names no tree points). */
export function readMoveTree(value: unknown): MoveTreeNode[] | null {
  if (!Array.isArray(value) || value.length === 0 || value.length > 5000) return null;
  const ok = value.every((n) => n && typeof n === 'object'
    && Number.isInteger(n.nodeId) && Number.isInteger(n.parentNodeId) && Number.isInteger(n.edgeNodeIndex)
    && Array.isArray(n.moves) && n.moves.every((m: unknown) => typeof m === 'string'));
  return ok ? (value as MoveTreeNode[]) : null;
}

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
    path.unshift({ node: parent, played: Math.min(node.edgeNodeIndex, parent.moves.length) });
    seen.add(parent.nodeId);
    node = parent;
  }
  return path;
}

/** The FEN at a point, or null when the point or a move on the way cannot be played. */
export function fenAt(tree: MoveTreeNode[], rootFen: string, point: TreePoint): string | null {
  const path = pathTo(tree, point);
  if (!path) return null;
  try {
    const chess = new Chess(rootFen);
    for (const { node, played } of path) for (const san of node.moves.slice(0, played)) chess.move(san);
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
