import { ROOT_NODE_ID, findNode, type MoveInfo, type MoveTree, type MoveTreeNode, type TreePoint } from './tree';

export interface PromotedTree {
  readonly newTree: MoveTree;
  /** Where a point of the old tree is in the new one: the same position. */
  mapPoint(point: TreePoint): TreePoint;
}

const UNCHANGED = (tree: MoveTree): PromotedTree => ({ newTree: tree, mapPoint: (point) => point });

/**
 * Makes a variation, and every variation it sits in, the main line. At each level the
 * variation's moves take the place of the moves they replaced in the parent line, and those
 * moves become a variation under the variation's old id; the variations branching off either
 * run keep their positions. The root node keeps its id and list order is kept where it can be
 * (a node is moved only to keep every parent before its children).
 */
export function makeMainLine(tree: MoveTree, nodeId: number): PromotedTree {
  let result = UNCHANGED(tree);
  const seen = new Set<number>();
  for (let id = nodeId; id !== ROOT_NODE_ID && !seen.has(id); ) {
    seen.add(id);
    const node = findNode(result.newTree, id);
    if (!node || !findNode(result.newTree, node.parentNodeId)) break;
    const step = swapWithParent(result.newTree, node);
    const before = result.mapPoint;
    result = { newTree: step.newTree, mapPoint: (point) => step.mapPoint(before(point)) };
    id = node.parentNodeId;
  }
  return result;
}

/** One level: the variation `node` becomes its parent's line from its branch on. */
function swapWithParent(tree: MoveTree, node: MoveTreeNode): PromotedTree {
  const parent = findNode(tree, node.parentNodeId)!;
  const edge = Math.min(Math.max(node.edgeNodeIndex, 0), parent.moves.length);
  const metadata = parent.metadata && node.metadata ? [...parent.metadata.slice(0, edge), ...node.metadata] : undefined;
  const tail = parent.moves.slice(edge);
  const tailMetadata = parent.metadata && node.metadata ? parent.metadata.slice(edge) : undefined;
  const newParent = withMoves(parent, [...parent.moves.slice(0, edge), ...node.moves], metadata);
  // The replaced moves keep the variation's id; an empty rest (a variation added past the line's end) disappears.
  const newNode = withMoves({ nodeId: node.nodeId, parentNodeId: parent.nodeId, edgeNodeIndex: edge, moves: [] }, tail, tailMetadata);

  const moved = (child: MoveTreeNode): MoveTreeNode => {
    if (child.parentNodeId === parent.nodeId && child.nodeId !== node.nodeId && child.edgeNodeIndex > edge) {
      return { ...child, parentNodeId: node.nodeId, edgeNodeIndex: child.edgeNodeIndex - edge };
    }
    if (child.parentNodeId === node.nodeId) return { ...child, parentNodeId: parent.nodeId, edgeNodeIndex: child.edgeNodeIndex + edge };
    return child;
  };
  const nodes = tree.flatMap((n) => {
    if (n === parent) return [newParent];
    if (n === node) return tail.length > 0 ? [newNode] : [];
    return [moved(n)];
  });
  const mapPoint = (point: TreePoint): TreePoint => {
    if (point.nodeId === node.nodeId) return { nodeId: parent.nodeId, moveIndex: point.moveIndex + edge };
    if (point.nodeId === parent.nodeId && point.moveIndex >= edge) return { nodeId: node.nodeId, moveIndex: point.moveIndex - edge };
    return point;
  };
  return { newTree: parentsFirst(nodes), mapPoint };
}

function withMoves(node: MoveTreeNode, moves: readonly string[], metadata: readonly MoveInfo[] | undefined): MoveTreeNode {
  const { metadata: _old, ...rest } = node;
  return metadata ? { ...rest, moves, metadata } : { ...rest, moves };
}

/** The nodes in list order, except that a node waits until its parent has been listed. */
function parentsFirst(nodes: readonly MoveTreeNode[]): MoveTree {
  const ids = new Set(nodes.map((n) => n.nodeId));
  const listed = new Set<number>();
  const out: MoveTreeNode[] = [];
  const waiting = new Map<number, MoveTreeNode[]>();
  const emit = (n: MoveTreeNode) => {
    out.push(n);
    listed.add(n.nodeId);
    const children = waiting.get(n.nodeId) ?? [];
    waiting.delete(n.nodeId);
    children.forEach(emit);
  };
  for (const n of nodes) {
    if (n.parentNodeId === -1 || listed.has(n.parentNodeId) || !ids.has(n.parentNodeId)) emit(n);
    else waiting.set(n.parentNodeId, [...(waiting.get(n.parentNodeId) ?? []), n]);
  }
  for (const rest of waiting.values()) out.push(...rest); // only a cycle leaves nodes here
  return out;
}
