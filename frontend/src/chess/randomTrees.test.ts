// @vitest-environment node
// Random legal games with random side lines, checked against a direct replay with the rules library.
import { Chess } from 'chess.js';
import { EMPTY_MOVE_TREE, fenKey, findPosition, pathToNode, playMoveAt, positionAt, type MoveTree, type TreePoint } from './index';
import { randomSource } from '../test/random';
import { pointsOf } from '../test/trees';

/** The position at a point by replaying its path on one board, move by move, as documented. */
function replayedPosition(tree: MoveTree, { nodeId, moveIndex }: TreePoint): string {
  const path = pathToNode(tree, nodeId);
  if (!path) return new Chess().fen();
  const board = new Chess();
  for (const { node, movesUsed } of path) {
    const count = Math.min(node.nodeId === nodeId ? moveIndex + 1 : movesUsed, node.moves.length);
    for (let i = 0; i < count; i++) {
      try {
        board.move(node.moves[i]);
      } catch {
        break;
      }
    }
  }
  return board.fen();
}

/** Plays `plies` random legal moves from a point, through playMoveAt. */
function playRandomly(tree: MoveTree, from: TreePoint, plies: number, random: (below: number) => number): MoveTree {
  let point = from;
  for (let ply = 0; ply < plies; ply++) {
    const legal = new Chess(positionAt(tree, point.nodeId, point.moveIndex)).moves();
    if (legal.length === 0) break;
    const played = playMoveAt(tree, point.nodeId, point.moveIndex, legal[random(legal.length)])!;
    tree = played.newTree;
    point = { nodeId: played.newNodeId, moveIndex: played.newMoveIndex };
  }
  return tree;
}

function randomTree(random: (below: number) => number): MoveTree {
  let tree = playRandomly(EMPTY_MOVE_TREE, { nodeId: 0, moveIndex: -1 }, 24 + random(16), random);
  for (let side = 0; side < 6; side++) {
    const points = pointsOf(tree);
    tree = playRandomly(tree, points[random(points.length)], 1 + random(5), random);
  }
  return tree;
}

/** A copy with some moves replaced by others, legal or not, and some branch points pushed past the parent's end. */
function mangled(tree: MoveTree, random: (below: number) => number): MoveTree {
  const words = ['Ke2', 'Nc3', 'e5', 'Qh5', 'a6', 'O-O', 'xx'];
  return tree.map((node) => ({
    ...node,
    edgeNodeIndex: node.parentNodeId >= 0 && random(6) === 0 ? node.edgeNodeIndex + 50 : node.edgeNodeIndex,
    moves: node.moves.map((san) => (random(12) === 0 ? words[random(words.length)] : san)),
  }));
}

const SEEDS = Array.from({ length: 8 }, (_, i) => 1000 + i);

describe.each(SEEDS)('random tree, seed %i', (seed) => {
  const random = randomSource(seed);
  const built = randomTree(random);
  const variants: [string, MoveTree][] = [
    ['as built move by move', built],
    ['as read fresh from the wire', JSON.parse(JSON.stringify(built)) as MoveTree],
    ['with mangled moves and branch points', mangled(built, random)],
  ];

  it.each(variants)('positionAt and findPosition agree with a direct replay, %s', (_how, tree) => {
    const expected = pointsOf(tree).map((point) => ({ point, fen: replayedPosition(tree, point) }));
    for (const { point, fen } of expected) expect(positionAt(tree, point.nodeId, point.moveIndex)).toBe(fen);

    // A tree grown from this one by a move at the end of its main line takes over its positions.
    const grown = playRandomly(tree, { nodeId: 0, moveIndex: tree[0].moves.length - 1 }, 1, random);
    for (const point of pointsOf(grown)) expect(positionAt(grown, point.nodeId, point.moveIndex)).toBe(replayedPosition(grown, point));

    const firstWithKey = (fen: string) => expected.find((entry) => fenKey(entry.fen) === fenKey(fen))?.point ?? null;
    const elsewhere = new Chess('4k3/8/8/8/8/8/8/4K3 w - - 0 1').fen();
    const queries = [expected[random(expected.length)].fen, expected[expected.length - 1].fen.replace(/\d+ \d+$/, '99 200'), elsewhere];
    for (const fen of queries) expect(findPosition(tree, fen)).toEqual(firstWithKey(fen));
  });
});
