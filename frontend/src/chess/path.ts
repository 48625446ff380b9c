import type { MoveTree, MoveTreeNode } from './tree';

export interface PathStep {
  readonly node: MoveTreeNode;
  /** How many of the node's moves lie on the path. */
  readonly movesUsed: number;
}

/** The first node of each id, as every lookup by id sees it. */
export function indexNodes(tree: MoveTree): Map<number, MoveTreeNode> {
  const byId = new Map<number, MoveTreeNode>();
  for (const node of tree) if (!byId.has(node.nodeId)) byId.set(node.nodeId, node);
  return byId;
}

/** Nodes from a root down to `nodeId`; null when the node is missing or its chain of parents breaks. */
export function ancestry(byId: ReadonlyMap<number, MoveTreeNode>, nodeId: number): MoveTreeNode[] | null {
  const chain: MoveTreeNode[] = [];
  const seen = new Set<number>();
  for (let node = byId.get(nodeId); node; node = byId.get(node.parentNodeId)) {
    // A cycle of parents never reaches a root.
    if (seen.has(node.nodeId)) return null;
    seen.add(node.nodeId);
    chain.push(node);
    if (node.parentNodeId === -1) return chain.reverse();
  }
  return null;
}

export function pathToNode(tree: MoveTree, nodeId: number): PathStep[] | null {
  const chain = ancestry(indexNodes(tree), nodeId);
  if (!chain) return null;
  return chain.map((node, i) => ({
    node,
    movesUsed: i + 1 < chain.length ? chain[i + 1].edgeNodeIndex : node.moves.length,
  }));
}
