// @vitest-environment node
import { findPosition, graftUciLine, positionAt } from './index';
import { fenAfter, shape, treeOf } from '../test/trees';

const withCounters = (fen: string, counters: string) => fen.split(' ').slice(0, 4).concat(counters).join(' ');

describe('findPosition', () => {
  // 1... Nf6 2. Nc3 Nc6 and 1... Nc6 2. Nc3 Nf6 transpose into one position.
  const tree = treeOf('1. Nf3 Nf6 (1... Nc6 2. Nc3 Nf6) 2. Nc3 Nc6 3. e4');

  it.each([
    ['the root start', fenAfter(), { nodeId: 0, moveIndex: -1 }],
    ['a position reached in two lines, on the line listed first', fenAfter('Nf3', 'Nc6', 'Nc3', 'Nf6'), { nodeId: 0, moveIndex: 3 }],
    ['a variation move', fenAfter('Nf3', 'Nc6'), { nodeId: 1, moveIndex: 0 }],
    ['a FEN whose move counters differ', withCounters(fenAfter('Nf3', 'Nf6', 'Nc3'), '40 99'), { nodeId: 0, moveIndex: 2 }],
    ['a FEN of only four fields', withCounters(fenAfter('Nf3'), ''), { nodeId: 0, moveIndex: 0 }],
    ['a position not in the tree', fenAfter('e4'), null],
  ])('finds %s', (_what, fen, point) => {
    expect(findPosition(tree, fen.trim())).toEqual(point);
  });

  it('reports a position shared by a parent move and a variation start on the parent', () => {
    expect(findPosition(treeOf('1. e4 e5 (1... c5)'), fenAfter('e4'))).toEqual({ nodeId: 0, moveIndex: 0 });
  });

  it('searches from the root position it is given', () => {
    const rootFen = '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1';
    const endgame = treeOf(`[FEN "${rootFen}"] 1. e4 Kd7`);
    expect(findPosition(endgame, '8/3k4/8/8/4P3/8/8/4K3 w - - 1 2', rootFen)).toEqual({ nodeId: 0, moveIndex: 1 });
  });
});

describe('graftUciLine', () => {
  const tree = treeOf('1. e4 e5 2. Nf3 Nc6');
  const afterE5 = fenAfter('e4', 'e5');

  it.each([
    ['follows existing moves and appends the rest', afterE5, ['g1f3', 'b8c6', 'f1b5'], [[0, -1, 0, 'e4 e5 Nf3 Nc6 Bb5']]],
    ['opens a variation where the line leaves the tree', afterE5, ['g1f3', 'g8f6', 'f3e5'], [[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 3, 'Nf6 Nxe5']]],
    ['stops at the first illegal move', afterE5, ['f1c4', 'g8f6', 'c4c4', 'd2d4'], [[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 2, 'Bc4 Nf6']]],
    ['anchors on a FEN with other move counters', withCounters(afterE5, '7 30'), ['d2d4'], [[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 2, 'd4']]],
  ])('%s', (_what, fen, uci, nodes) => {
    expect(shape(graftUciLine(tree, fen, uci))).toEqual(nodes);
  });

  it('adds nothing when the same line is grafted again', () => {
    const once = graftUciLine(tree, afterE5, ['g1f3', 'g8f6', 'f3e5', 'd7d6']);
    expect(graftUciLine(once, afterE5, ['g1f3', 'g8f6', 'f3e5', 'd7d6'])).toBe(once);
  });

  it('reads promotions from the fifth character', () => {
    const fen = '4k3/1P6/8/8/8/8/8/4K3 w - - 0 1';
    const grafted = graftUciLine(treeOf(`[FEN "${fen}"] *`), fen, ['b7b8n', 'e8f7'], fen);
    expect(grafted[0].moves).toEqual(['b8=N', 'Kf7']);
    expect(positionAt(grafted, 0, 1, fen)).toBe('1N6/5k2/8/8/8/8/8/4K3 w - - 1 2');
  });

  it.each([
    ['an empty FEN', '', ['d2d4']],
    ['no moves', afterE5, []],
    ['a FEN not in the tree', fenAfter('d4'), ['d7d5']],
    ['a first move that is illegal', afterE5, ['e2e4']],
    ['a FEN that matches by key but cannot be loaded', `${afterE5.split(' ').slice(0, 4).join(' ')} x y`, ['d2d4']],
    ['moves that are not UCI', afterE5, ['Nf3', '']],
  ])('returns the same tree for %s', (_what, fen, uci) => {
    expect(graftUciLine(tree, fen, uci)).toBe(tree);
  });
});
