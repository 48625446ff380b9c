import { fenKey } from './fenKey';
import { treePositions } from './positions';
import { START_FEN, type MoveTree, type TreePoint } from './tree';

/**
 * The first point, in list order and within a node from its start onwards, whose position
 * has the key of `fen`. Parents come first, so a position shared by the end of a parent's
 * move and the start of a variation is reported on the parent.
 */
export function findPosition(tree: MoveTree, fen: string, rootFen: string = START_FEN): TreePoint | null {
  const key = fenKey(fen);
  const positions = treePositions(tree, rootFen);
  for (const node of tree) {
    for (let moveIndex = -1; moveIndex < node.moves.length; moveIndex++) {
      if (positions.keyAt(node.nodeId, moveIndex) === key) return { nodeId: node.nodeId, moveIndex };
    }
  }
  return null;
}
