// Seeded, game-like fixtures: long random games with side lines, built through the tree
// operations themselves, and their PGN text with numbers, comments and glyphs.
import { createRequire } from 'node:module';
import { EMPTY_MOVE_TREE, playMoveAt, positionAt, type MoveTree, type MoveTreeNode, type TreePoint } from '../../frontend/src/chess/index';
import { randomSource, type Random } from '../../frontend/src/test/random';
import { pointsOf } from '../../frontend/src/test/trees';

// The rules library lives in the front end's packages.
const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
export const { Chess } = require('chess.js') as typeof import('chess.js');

export { pointsOf, randomSource, type Random };

/** Up to `plies` random legal moves in SAN from `fen` (fewer when the game ends). */
export function randomGame(fen: string, plies: number, random: Random): string[] {
  const board = new Chess(fen);
  const sans: string[] = [];
  for (let ply = 0; ply < plies; ply++) {
    const legal = board.moves();
    if (legal.length === 0) break;
    sans.push(board.move(legal[random(legal.length)]).san);
  }
  return sans;
}

function playLine(tree: MoveTree, from: TreePoint, sans: readonly string[]): MoveTree {
  let point = from;
  for (const san of sans) {
    const played = playMoveAt(tree, point.nodeId, point.moveIndex, san);
    if (!played) break;
    tree = played.newTree;
    point = { nodeId: played.newNodeId, moveIndex: played.newMoveIndex };
  }
  return tree;
}

/** A main line of `plies` moves (a seed whose random game lasts that long) and `sideLines` variations of 2 to 8 moves. */
export function gameTree(plies: number, sideLines: number, seed: number): MoveTree {
  let mainLine: string[] = [];
  for (let attempt = seed; mainLine.length < plies; attempt++) mainLine = randomGame(new Chess().fen(), plies, randomSource(attempt));
  const random = randomSource(seed);
  let tree = playLine(EMPTY_MOVE_TREE, { nodeId: 0, moveIndex: -1 }, mainLine);
  // A random line may only follow moves already there, so draw until there are enough.
  while (tree.length <= sideLines) {
    const points = pointsOf(tree);
    const from = points[random(points.length)];
    tree = playLine(tree, from, randomGame(positionAt(tree, from.nodeId, from.moveIndex), 2 + random(7), random));
  }
  return tree;
}

const COMMENTS = ['{ [%clk 0:04:12] a natural developing move }', '{ [%eval 0.35] }', '{ Better was the quiet retreat. }', '; the critical moment\n'];
const GLYPHS = ['!', '?', '!?', ' $1', ' $6'];

/** The tree as PGN, variations after the move they replace, with headers and sprinkled annotations. */
export function treeToPgn(tree: MoveTree, random: Random): string {
  const children = new Map<number, MoveTreeNode[]>();
  for (const node of tree) children.set(node.parentNodeId, [...(children.get(node.parentNodeId) ?? []), node]);
  const line = (node: MoveTreeNode, firstPly: number): string => {
    const words: string[] = [];
    node.moves.forEach((san, i) => {
      const ply = firstPly + i;
      const number = Math.floor(ply / 2) + 1;
      if (ply % 2 === 0) words.push(`${number}.`);
      else if (i === 0 || words[words.length - 1].endsWith(')')) words.push(`${number}...`);
      words.push(san + (random(10) === 0 ? GLYPHS[random(GLYPHS.length)] : ''));
      if (random(8) === 0) words.push(COMMENTS[random(COMMENTS.length)]);
      for (const child of children.get(node.nodeId) ?? []) {
        if (child.edgeNodeIndex === i) words.push(`(${line(child, firstPly + i)})`);
      }
    });
    return words.join(' ');
  };
  const [root] = tree;
  const headers = ['[Event "Club championship"]', '[Site "https://lichess.org/abcdEFGH"]', '[White "Player A"]', '[Black "Player B"]', '[Result "*"]'];
  return `${headers.join('\n')}\n\n${line(root, 0)} *\n`;
}
