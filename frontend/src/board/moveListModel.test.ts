import { treeOf } from '../test/trees';
import { drawnRange, gridGroups, indexTree, inlineItems, linearEntries, splitColumns, topVariation, type GridEntry, type InlineItem, type LinearEntry } from './moveListModel';
import { EMPTY_MEMORY, rememberVariations, toggleVariation } from './variationMemory';
import { playMoveAt, removeVariation } from '../chess';

const gridText = (entry: GridEntry) =>
  entry.kind === 'variation' ? `(${entry.node.nodeId})` : `${entry.number} ${entry.white?.san ?? '_'} ${entry.black?.san ?? '_'}`;
const linearText = (entry: LinearEntry) =>
  entry.kind === 'variation' ? `(${entry.node.nodeId})` : `${entry.number} ${entry.white.san} ${entry.black?.san ?? '_'}`;
const inlineText = (items: InlineItem[]) =>
  items.map((item) => (item.kind === 'variation' ? `(${item.node.nodeId})` : `${item.number ?? ''}${item.move.san}`)).join(' ');

describe('variation placement', () => {
  it.each([
    [
      "a variation replacing Black's reply splits the row",
      '1. e4 e5 (1... c5) 2. Nf3',
      ['1. e4 _', '(1)', '1… _ e5'],
      ['2. Nf3 _'],
      ['1. e4 e5', '(1)', '2. Nf3 _'],
    ],
    [
      "a variation replacing White's move stands before its row",
      '1. e4 e5 2. Nf3 (2. Nc3) 2... Nc6',
      ['1. e4 e5'],
      ['(1)', '2. Nf3 Nc6'],
      ['1. e4 e5', '(1)', '2. Nf3 Nc6'],
    ],
    [
      'a variation of the first move stands before everything',
      '1. e4 (1. d4 d5) 1... e5',
      ['(1)', '1. e4 e5'],
      null,
      ['(1)', '1. e4 e5'],
    ],
  ])('%s', (_name, pgn, firstGroup, secondGroup, linear) => {
    const index = indexTree(treeOf(pgn));
    const groups = gridGroups(index);
    expect(groups[0].map(gridText)).toEqual(firstGroup);
    if (secondGroup) expect(groups[1].map(gridText)).toEqual(secondGroup);
    expect(linearEntries(index).map(linearText)).toEqual(linear);
  });

  it('shows a variation branching past the end of its line after the last move', () => {
    const tree = [
      { nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['e4'] },
      { nodeId: 1, parentNodeId: 0, edgeNodeIndex: 1, moves: ['e5'] },
    ];
    const index = indexTree(tree);
    expect(gridGroups(index)[0].map(gridText)).toEqual(['1. e4 _', '(1)']);
    expect(linearEntries(index).map(linearText)).toEqual(['1. e4 _', '(1)']);
  });

  it('flows a variation inline with nested ones in place', () => {
    const index = indexTree(treeOf('1. e4 e5 2. Nf3 Nc6 3. Bb5 (3. Bc4 Bc5 (3... Nf6 4. d3 (4. Ng5)) 4. c3) 3... a6'));
    expect(inlineText(inlineItems(index, index.children.get(0)![0]))).toBe('3.Bc4 (2) 3…Bc5 4.c3');
    expect(inlineText(inlineItems(index, index.children.get(1)![0]))).toBe('3…Nf6 (3) 4.d3');
    expect(topVariation(index, 3)).toBe(1);
    expect(topVariation(index, 0)).toBeNull();
  });

  it('reads a tree of raw words without details', () => {
    const index = indexTree(treeOf('[FEN "not a position"]\n1. e4 e5 2. Nf3'));
    expect(gridGroups(index).flat().map(gridText)).toEqual(['1. e4 e5', '2. Nf3 _']);
  });
});

describe('splitColumns', () => {
  it.each([
    [5, 2, [3, 2]],
    [4, 3, [2, 2]],
    [1, 3, [1]],
    [6, 1, [6]],
  ])('%i groups in %i columns', (groups, count, sizes) => {
    expect(splitColumns([...Array(groups).keys()], count).map((c) => c.length)).toEqual(sizes);
  });
});

describe('drawnRange', () => {
  it.each([
    [100, 50, 400, { start: 0, end: 100 }],
    [1000, 0, 400, { start: 0, end: 400 }],
    [1000, 500, 400, { start: 300, end: 700 }],
    [1000, 999, 400, { start: 600, end: 1000 }],
  ])('%i groups around %i', (total, anchor, limit, range) => {
    expect(drawnRange(total, anchor, limit)).toEqual(range);
  });
});

describe('variation memory', () => {
  const loaded = treeOf('1. e4 e5 (1... c5) 2. Nf3');

  it('folds variations that arrive with a game and opens the one the board enters', () => {
    const index = indexTree(loaded);
    const first = rememberVariations(EMPTY_MEMORY, loaded, index, 0);
    expect([...first.collapsed]).toEqual([1]);
    expect(rememberVariations(first, loaded, index, 0)).toBe(first);
    expect([...rememberVariations(first, loaded, index, 1).collapsed]).toEqual([]);
  });

  it('keeps the same sets when leaving an open variation changes none of them, so the blocks need no redraw', () => {
    const index = indexTree(loaded);
    const inside = rememberVariations(rememberVariations(EMPTY_MEMORY, loaded, index, 0), loaded, index, 1);
    const back = rememberVariations(inside, loaded, index, 0);
    expect(back).not.toBe(inside);
    expect(back.collapsed).toBe(inside.collapsed);
    expect(back.seen).toBe(inside.seen);
  });

  it('shows a variation played on the board open, and keeps a fold the user made there', () => {
    const start = rememberVariations(EMPTY_MEMORY, loaded, indexTree(loaded), 0);
    const played = playMoveAt(loaded, 0, -1, 'd4')!;
    const after = rememberVariations(start, played.newTree, indexTree(played.newTree), played.newNodeId);
    expect(after.collapsed.has(played.newNodeId)).toBe(false);
    const folded = toggleVariation(after, played.newNodeId);
    expect(rememberVariations(folded, played.newTree, indexTree(played.newTree), played.newNodeId).collapsed.has(played.newNodeId)).toBe(true);
  });

  it('forgets every variation when the tree is cleared, so new ones start folded again', () => {
    const open = toggleVariation(rememberVariations(EMPTY_MEMORY, loaded, indexTree(loaded), 0), 1);
    const cleared = removeVariation(loaded, 0).newTree;
    const empty = rememberVariations(open, cleared, indexTree(cleared), 0);
    expect(empty.seen.size).toBe(0);
    const grafted = treeOf('1. e4 e5 (1... c5) 2. Nf3');
    expect(rememberVariations(empty, grafted, indexTree(grafted), 0).collapsed.has(1)).toBe(true);
  });
});
