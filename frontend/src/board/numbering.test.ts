import { graftUciLine, type MoveTree } from '../chess';
import { fenAfter, treeOf } from '../test/trees';
import { indexTree, inlineItems, type InlineItem } from './moveListModel';
import { navigationTargets } from './navigation';

const inlineText = (items: InlineItem[]) =>
  items.map((item) => (item.kind === 'variation' ? `(${item.node.nodeId})` : `${item.number ? `${item.number} ` : ''}${item.move.san}`)).join(' ');

/** A line's moves as the list draws them, and the board's label at each of its moves. */
function lineAsShown(tree: MoveTree, nodeId: number) {
  const index = indexTree(tree);
  const node = tree.find((n) => n.nodeId === nodeId)!;
  const labels = node.moves.map((_, i) => navigationTargets(tree, [], nodeId, i + 1).label);
  return { text: inlineText(inlineItems(index, node)), labels };
}

const NESTED = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 (3... Nf6 4. O-O (4. d3 Bc5) 4... Nxe4)';

// Every move of every line is numbered by its real ply from the root position.
describe('move numbers of nested lines', () => {
  it.each([
    ['a line inside a line', NESTED, 2, '4. d3 Bc5', ['4. d3', '4. … Bc5']],
    ['the line holding it', NESTED, 1, '3… Nf6 (2) 4. O-O Nxe4', ['3. … Nf6', '4. O-O', '4. … Nxe4']],
    [
      'three levels deep, starting on a Black move',
      '1. d4 d5 2. c4 (2. Nf3 Nf6 (2... c5 3. e3 (3. dxc5 e6) 3... Nc6)) 2... e6',
      3,
      '3. dxc5 e6',
      ['3. dxc5', '3. … e6'],
    ],
    ['a side line of the first move', '1. e4 (1. d4 d5 (1... Nf6 2. c4)) 1... e5', 2, '1… Nf6 2. c4', ['1. … Nf6', '2. c4']],
    [
      'a line inside a line that starts late in the game',
      '1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 (4... d6 5. d4 (5. O-O Nf6) 5... exd4)',
      2,
      '5. O-O Nf6',
      ['5. O-O', '5. … Nf6'],
    ],
  ])('%s', (_name, pgn, nodeId, text, labels) => {
    expect(lineAsShown(treeOf(pgn), nodeId)).toEqual({ text, labels });
  });

  it('numbers a line the coach adds inside a side line the same way', () => {
    const tree = treeOf('1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 (3... Nf6 4. O-O Nxe4)');
    const grafted = graftUciLine(tree, fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'Nf6'), ['d2d3', 'f8c5']);
    const added = grafted.find((n) => !tree.some((old) => old.nodeId === n.nodeId))!;
    expect(lineAsShown(grafted, added.nodeId)).toEqual({ text: '4. d3 Bc5', labels: ['4. d3', '4. … Bc5'] });
  });
});
