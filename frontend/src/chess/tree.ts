// The move tree: a flat list of nodes, each a straight run of moves that branches off its parent.

export type PieceType = 'p' | 'n' | 'b' | 'r' | 'q' | 'k';

/** Details of one played move; `capturedPiece` is present only on captures (the service reads it so). */
export interface MoveInfo {
  readonly piece: PieceType;
  readonly fromSquare: string;
  readonly toSquare: string;
  readonly isCapture: boolean;
  readonly capturedPiece?: PieceType;
}

export interface MoveTreeNode {
  readonly nodeId: number;
  /** −1 for the root. */
  readonly parentNodeId: number;
  /** Index of the parent's move this node is an alternative to. */
  readonly edgeNodeIndex: number;
  /** Moves in SAN as the rules library writes it. */
  readonly moves: readonly string[];
  /** One entry per move; absent only when the moves could not be read against a position. */
  readonly metadata?: readonly MoveInfo[];
}

/** Parents precede their children; list order is creation order. Never changed in place. */
export type MoveTree = readonly MoveTreeNode[];

/** The position after move `moveIndex` of node `nodeId`; −1 is the node's start. */
export interface TreePoint {
  readonly nodeId: number;
  readonly moveIndex: number;
}

export const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

export const ROOT_NODE_ID = 0;

export const EMPTY_MOVE_TREE: MoveTree = Object.freeze([
  Object.freeze({ nodeId: ROOT_NODE_ID, parentNodeId: -1, edgeNodeIndex: 0, moves: Object.freeze([]), metadata: Object.freeze([]) }),
]);

export function findNode(tree: MoveTree, nodeId: number): MoveTreeNode | undefined {
  return tree.find((node) => node.nodeId === nodeId);
}

/** The given nodes together with all their descendants, at any depth. */
export function withDescendants(tree: MoveTree, nodeIds: Iterable<number>): Set<number> {
  const found = new Set(nodeIds);
  const pending = [...found];
  const children = new Map<number, number[]>();
  for (const node of tree) {
    const list = children.get(node.parentNodeId);
    if (list) list.push(node.nodeId);
    else children.set(node.parentNodeId, [node.nodeId]);
  }
  for (let id = pending.pop(); id !== undefined; id = pending.pop()) {
    for (const child of children.get(id) ?? []) {
      if (!found.has(child)) {
        found.add(child);
        pending.push(child);
      }
    }
  }
  return found;
}

/** How many of a run's `length` moves a replay plays when asked for `wanted` of them. */
export function movesToPlay(wanted: number, length: number): number {
  const count = Math.min(wanted, length);
  return count > 0 ? Math.ceil(count) : 0;
}
