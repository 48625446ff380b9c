import { EMPTY_MOVE_TREE, START_FEN, type MoveTree } from '../chess';
import { normaliseBoardState } from './board';
import type { BoardState } from './types';

const board = (extra: Partial<BoardState>): BoardState => ({
  fen: START_FEN,
  moveTree: null,
  activeNodeId: 0,
  activeMoveIndex: 0,
  orientation: 'white',
  ...extra,
});

describe('normaliseBoardState', () => {
  it('builds the tree from the PGN text when there is none', () => {
    const tree = normaliseBoardState(board({ pgn: '1. e4 e5 2. Nf3 *' })).moveTree;
    expect(tree?.[0].moves).toEqual(['e4', 'e5', 'Nf3']);
  });

  it.each([
    ['a PGN text without moves', { pgn: '[Event "x"]\n\n*' }, (tree: MoveTree | null) => tree?.length === 1 && tree[0].moves.length === 0],
    ['neither tree nor PGN', {}, (tree: MoveTree | null) => tree === EMPTY_MOVE_TREE],
    ['a PGN text that yields no tree', { pgn: '[FEN "not a position"]\n\n*' }, (tree: MoveTree | null) => tree === null],
  ])('%s', (_case, extra, check) => {
    expect(check(normaliseBoardState(board(extra)).moveTree)).toBe(true);
  });

  it('keeps an existing tree and every other field', () => {
    const tree: MoveTree = [{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['d4'], metadata: [] }];
    const given = board({ pgn: '1. e4 *', moveTree: tree, activeMoveIndex: 1, orientation: 'black' });
    expect(normaliseBoardState(given)).toBe(given);
  });
});
