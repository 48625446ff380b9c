// @vitest-environment node
import { START_FEN, makeMainLine, positionAt, type MoveTree } from './index';
import { pointsOf, shape, treeOf } from '../test/trees';

/** Every line of a tree as the moves from the root position to its end. */
function lines(tree: MoveTree): string[] {
  return tree
    .map((node) => {
      const path: string[] = [...node.moves];
      for (let n = node; n.parentNodeId !== -1; ) {
        const parent = tree.find((p) => p.nodeId === n.parentNodeId)!;
        path.unshift(...parent.moves.slice(0, n.edgeNodeIndex));
        n = parent;
      }
      return path.join(' ');
    })
    .sort();
}

describe('makeMainLine', () => {
  it.each([
    [
      'a variation of the main line',
      '1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 Nc6',
      1,
      [[0, -1, 0, 'e4 c5 Nf3 d6'], [1, 0, 1, 'e5 Nf3 Nc6']],
    ],
    [
      'a variation inside a variation brings the line holding it along',
      '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 (3... Nf6 4. O-O (4. d3 Bc5) 4... Nxe4)',
      2,
      [[0, -1, 0, 'e4 e5 Nf3 Nc6 Bb5 Nf6 d3 Bc5'], [1, 0, 5, 'a6'], [2, 0, 6, 'O-O Nxe4']],
    ],
    [
      'side lines branching off either run keep their places',
      '1. d4 d5 (1... Nf6 2. c4 (2. Nf3 g6) 2... e6) 2. c4 (2. Bf4) 2... e6',
      1,
      [[0, -1, 0, 'd4 Nf6 c4 e6'], [1, 0, 1, 'd5 c4 e6'], [2, 0, 2, 'Nf3 g6'], [3, 1, 1, 'Bf4']],
    ],
    ['the main line itself changes nothing', '1. e4 e5 (1... c5) 2. Nf3', 0, [[0, -1, 0, 'e4 e5 Nf3'], [1, 0, 1, 'c5']]],
  ])('%s', (_name, pgn, nodeId, expected) => {
    const tree = treeOf(pgn);
    const { newTree, mapPoint } = makeMainLine(tree, nodeId);
    expect(shape(newTree)).toEqual(expected);
    expect(lines(newTree)).toEqual(lines(tree));
    for (const point of pointsOf(tree)) {
      const moved = mapPoint(point);
      // The start of a line now gone (its moves moved into the parent) stands for the same position.
      expect(positionAt(newTree, moved.nodeId, moved.moveIndex, START_FEN)).toBe(positionAt(tree, point.nodeId, point.moveIndex, START_FEN));
    }
    expect(newTree.every((n) => n.metadata?.length === n.moves.length)).toBe(true);
  });

  it('keeps parents before their children when a line moves under a later node', () => {
    const tree = treeOf('1. e4 e5 (1... c5 2. c3) 2. Nf3 (2. Bc4) 2... Nc6');
    const sideFirst = [tree[0], ...tree.slice(1).reverse()];
    const { newTree } = makeMainLine(sideFirst, sideFirst.find((n) => n.moves[0] === 'c5')!.nodeId);
    const seen = new Set<number>();
    for (const node of newTree) {
      expect(node.parentNodeId === -1 || seen.has(node.parentNodeId)).toBe(true);
      seen.add(node.nodeId);
    }
    expect(lines(newTree)).toEqual(lines(sideFirst));
    expect(shape(newTree)).toEqual([[0, -1, 0, 'e4 c5 c3'], [1, 0, 1, 'e5 Nf3 Nc6'], [2, 1, 1, 'Bc4']]);
  });
});
