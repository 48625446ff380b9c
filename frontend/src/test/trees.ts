// Helpers shared by the move-tree tests and the move-tree benchmark.
import { Chess } from 'chess.js';
import { parsePgnToTree, type MoveTree, type TreePoint } from '../chess';

export const treeOf = (pgn: string): MoveTree => parsePgnToTree(pgn)!;

/** The position after playing `sans` from the standard start. */
export function fenAfter(...sans: string[]): string {
  const board = new Chess();
  for (const san of sans) board.move(san);
  return board.fen();
}

type NodeShape = [number, number, number, string];

/** Each node as [id, parent, branch index, moves]; null for no tree. */
export function shape(tree: MoveTree): NodeShape[];
export function shape(tree: MoveTree | null): NodeShape[] | null;
export function shape(tree: MoveTree | null): NodeShape[] | null {
  return tree?.map((n): NodeShape => [n.nodeId, n.parentNodeId, n.edgeNodeIndex, n.moves.join(' ')]) ?? null;
}

/** Every point of a tree, in list order. */
export function pointsOf(tree: MoveTree): TreePoint[] {
  return tree.flatMap((node) => [-1, ...node.moves.keys()].map((moveIndex) => ({ nodeId: node.nodeId, moveIndex })));
}
