import { treeOf } from '../test/trees';
import { navigationTargets } from './navigation';

// Root: e4 e5 Nf3 Nc6 Bb5 a6; node 1 replaces Bb5 (index 4) with Bc4 Bc5 and holds node 2
// replacing its second move (Bc5) with Nf6 d3.
const TREE = treeOf('1. e4 e5 2. Nf3 Nc6 3. Bb5 (3. Bc4 Bc5 (3... Nf6 4. d3)) 3... a6');

describe('navigationTargets', () => {
  const at = (node: number, moveIndex: number) => ({ nodeId: node, moveIndex });

  it.each([
    ['start of the tree', 0, 0, { first: null, previous: null, next: at(0, 0), last: at(0, 5), label: 'start' }],
    ['first move', 0, 1, { first: at(0, -1), previous: at(0, -1), next: at(0, 1), last: at(0, 5), label: '1. e4' }],
    ["Black's reply", 0, 2, { previous: at(0, 0), label: '1. … e5' }],
    ['end of the main line', 0, 6, { next: null, last: null, label: '3. … a6' }],
    ['first move of a variation steps back into the parent before the branch', 1, 1, { previous: at(0, 3), next: at(1, 1), last: at(0, 5), label: '3. Bc4' }],
    ["a variation's end", 1, 2, { next: null, last: at(0, 5), label: '3. … Bc5' }],
    // A line inside a variation is numbered by the real ply of its moves, as the move list numbers it.
    ['a variation inside a variation, numbered by its real ply', 2, 2, { previous: at(2, 0), label: '4. d3' }],
    ['nested variation start goes to its parent line', 2, 1, { previous: at(1, 0), label: '3. … Nf6' }],
  ])('%s', (_name, node, activeMoveIndex, expected) => {
    expect(navigationTargets(TREE, [], node, activeMoveIndex)).toMatchObject(expected);
  });

  it('steps a main line of one move back to the start and disables First there', () => {
    const tree = treeOf('1. e4');
    expect(navigationTargets(tree, [], 0, 1).previous).toEqual(at(0, -1));
    expect(navigationTargets(tree, [], 0, 0)).toMatchObject({ first: null, previous: null, label: 'start' });
  });

  it('disables Next and Last with an empty main line', () => {
    expect(navigationTargets(treeOf('*'), [], 0, 0)).toMatchObject({ next: null, last: null });
  });

  it('walks the PGN main line when there is no tree', () => {
    expect(navigationTargets(null, ['e4', 'e5', 'Nf3'], 0, 1)).toMatchObject({ next: at(0, 1), last: at(0, 2), label: '1. e4' });
  });

  it('survives an active node that is not in the tree', () => {
    expect(navigationTargets(TREE, [], 42, 2)).toMatchObject({ previous: at(42, 0), next: at(42, 2), label: '1. … e5' });
  });
});
