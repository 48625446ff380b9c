import type { MoveTree } from './tree';

/**
 * Each line's first ply counted from the root position: 0 for the root line (which always
 * counts from White's first move), and for a variation its parent line's first ply plus the
 * index of the move it replaces. A variation inside a variation is thereby numbered by the
 * real ply of its moves, not from its parent line's start. Parents precede children in a
 * tree; a node whose parent is missing counts from its edge index alone.
 */
export function lineBases(tree: MoveTree): Map<number, number> {
  const bases = new Map<number, number>();
  for (const node of tree) {
    if (bases.has(node.nodeId)) continue; // a repeated id: lookups see the first
    const parentBase = node.parentNodeId === -1 ? 0 : (bases.get(node.parentNodeId) ?? 0);
    bases.set(node.nodeId, node.parentNodeId === -1 ? 0 : parentBase + Math.max(node.edgeNodeIndex, 0));
  }
  return bases;
}

/** The first ply of one line; see `lineBases`. */
export function lineBase(tree: MoveTree, nodeId: number): number {
  return lineBases(tree).get(nodeId) ?? 0;
}
