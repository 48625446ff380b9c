import { Chess } from 'chess.js';
import { findPosition } from './findPosition';
import { acceptedMove, type AcceptedMove } from './acceptedMove';
import { addMoveAt, playMoveAt } from './playMove';
import { treePositions } from './positions';
import { START_FEN, type MoveTree } from './tree';

/**
 * Adds a line of moves in UCI form (e2e4, e7e8q) at the first point whose position has the
 * key of `fen`. Existing moves and variations are followed, so grafting a line twice adds
 * nothing the second time. Returns the same tree when nothing was added, also when the
 * library refuses to load `fen`.
 */
export function graftUciLine(tree: MoveTree, fen: string, uciMoves: readonly string[], rootFen: string = START_FEN): MoveTree {
  if (!fen || uciMoves.length === 0) return tree;
  const point = findPosition(tree, fen, rootFen);
  if (!point || !loads(fen)) return tree;
  // The point's position has the FEN's key, so the same moves are legal with the same SAN;
  // reading them there also yields the positions the tree's replay will reach.
  const positions = treePositions(tree, rootFen);
  const moves = acceptedUciMoves(positions.fenAt(point.nodeId, point.moveIndex), uciMoves);
  let grafted = tree;
  let { nodeId, moveIndex } = point;
  for (const move of moves) {
    const here = treePositions(grafted, rootFen).fenAt(nodeId, moveIndex);
    // Where the tree's replay is not the line's (a node cut off from the root), play it as usual.
    const played = here === move.before ? addMoveAt(grafted, nodeId, moveIndex, move, rootFen) : playMoveAt(grafted, nodeId, moveIndex, move.san, rootFen);
    if (!played) break;
    ({ newTree: grafted, newNodeId: nodeId, newMoveIndex: moveIndex } = played);
  }
  return grafted;
}

function loads(fen: string): boolean {
  try {
    new Chess(fen);
    return true;
  } catch {
    return false;
  }
}

/** The leading moves the library accepts from `fen`: origin, destination and an optional promotion piece. */
function acceptedUciMoves(fen: string, uciMoves: readonly string[]): AcceptedMove[] {
  const board = new Chess(fen);
  const moves: AcceptedMove[] = [];
  for (const uci of uciMoves) {
    try {
      moves.push(acceptedMove(board.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] })));
    } catch {
      break;
    }
  }
  return moves;
}
