import { EMPTY_MOVE_TREE, ROOT_NODE_ID, findNode, withDescendants, type MoveTree, type MoveTreeNode } from './tree';

export interface TreeAfterDeletion {
  readonly newTree: MoveTree;
  readonly newActiveNodeId: number;
  readonly newActiveMoveIndex: number;
}

/** Keeps the move at the point and removes every move after it, with the variations branching after it. */
export function cutTreeAfter(tree: MoveTree, nodeId: number, moveIndex: number): TreeAfterDeletion {
  const kept = Math.max(moveIndex + 1, 0);
  const dropped = withDescendants(
    tree,
    tree.filter((n) => n.parentNodeId === nodeId && n.edgeNodeIndex > moveIndex).map((n) => n.nodeId),
  );
  const node = findNode(tree, nodeId);
  const unchanged = !node || (node.moves.length <= kept && (node.metadata?.length ?? 0) <= kept && dropped.size === 0);
  const newTree = unchanged ? tree : tree.filter((n) => !dropped.has(n.nodeId)).map((n) => (n === node ? truncated(n, kept) : n));
  return { newTree, newActiveNodeId: nodeId, newActiveMoveIndex: moveIndex };
}

function truncated(node: MoveTreeNode, kept: number): MoveTreeNode {
  const moves = node.moves.slice(0, kept);
  return node.metadata ? { ...node, moves, metadata: node.metadata.slice(0, kept) } : { ...node, moves };
}

/** Removes a variation with everything branching off it; on the root it clears the whole tree. */
export function removeVariation(tree: MoveTree, nodeId: number): TreeAfterDeletion {
  const node = findNode(tree, nodeId);
  if (!node || node.nodeId === ROOT_NODE_ID) {
    return { newTree: isEmptyTree(tree) ? tree : EMPTY_MOVE_TREE, newActiveNodeId: ROOT_NODE_ID, newActiveMoveIndex: -1 };
  }
  const dropped = withDescendants(tree, [nodeId]);
  return {
    newTree: tree.filter((n) => !dropped.has(n.nodeId)),
    newActiveNodeId: node.parentNodeId,
    newActiveMoveIndex: Math.max(node.edgeNodeIndex - 1, -1),
  };
}

function isEmptyTree(tree: MoveTree): boolean {
  if (tree.length !== 1) return false;
  const [root] = tree;
  return (
    root.nodeId === ROOT_NODE_ID && root.parentNodeId === -1 && root.edgeNodeIndex === 0 &&
    root.moves.length === 0 && root.metadata?.length === 0
  );
}
