import { Chess } from 'chess.js';
import { findPosition } from './findPosition';
import { playMoveAt } from './playMove';
import { START_FEN, type MoveTree } from './tree';

/**
 * Adds a line of moves in UCI form (e2e4, e7e8q) at the first point whose position has the
 * key of `fen`. Existing moves and variations are followed, so grafting a line twice adds
 * nothing the second time. Returns the same tree when nothing was added.
 */
export function graftUciLine(tree: MoveTree, fen: string, uciMoves: readonly string[], rootFen: string = START_FEN): MoveTree {
  if (!fen || uciMoves.length === 0) return tree;
  const point = findPosition(tree, fen, rootFen);
  if (!point) return tree;
  const sans = uciToSan(fen, uciMoves);
  let grafted = tree;
  let { nodeId, moveIndex } = point;
  for (const san of sans) {
    const played = playMoveAt(grafted, nodeId, moveIndex, san, rootFen);
    if (!played) break;
    ({ newTree: grafted, newNodeId: nodeId, newMoveIndex: moveIndex } = played);
  }
  return grafted;
}

/** SAN of the leading moves the library accepts from `fen`; none when it refuses the FEN itself. */
function uciToSan(fen: string, uciMoves: readonly string[]): string[] {
  let board: Chess;
  try {
    board = new Chess(fen);
  } catch {
    return [];
  }
  const sans: string[] = [];
  for (const uci of uciMoves) {
    try {
      sans.push(board.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san);
    } catch {
      break;
    }
  }
  return sans;
}
