// @vitest-environment node
import {
  EMPTY_MOVE_TREE,
  START_FEN,
  cutTreeAfter,
  fenKey,
  moveInfoAt,
  parsePgnToTree,
  pathToNode,
  playMoveAt,
  pointFromService,
  positionAt,
  removeVariation,
  type MoveTree,
} from './index';
import { fenAfter, shape, treeOf } from '../test/trees';

describe('playMoveAt', () => {
  const mainLine = treeOf('1. e4 e5 2. Nf3 Nc6');

  it('advances along the move that already follows the point, keeping the tree', () => {
    const played = playMoveAt(mainLine, 0, -1, 'e4');
    expect(played).toEqual({ newTree: mainLine, newNodeId: 0, newMoveIndex: 0 });
    expect(played!.newTree).toBe(mainLine);
  });

  it('appends at the last point of a node instead of opening a variation', () => {
    const played = playMoveAt(mainLine, 0, 3, 'Bb5')!;
    expect(shape(played.newTree)).toEqual([[0, -1, 0, 'e4 e5 Nf3 Nc6 Bb5']]);
    expect(played.newTree[0].metadata).toHaveLength(5);
    expect([played.newNodeId, played.newMoveIndex]).toEqual([0, 4]);
    expect(mainLine[0].moves).toHaveLength(4);
  });

  it('opens a variation for a different move and enters it when the move is played again', () => {
    const first = playMoveAt(mainLine, 0, 1, 'Bc4')!;
    expect(shape(first.newTree)).toEqual([[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 2, 'Bc4']]);
    expect([first.newNodeId, first.newMoveIndex]).toEqual([1, 0]);
    const again = playMoveAt(first.newTree, 0, 1, 'Bc4')!;
    expect(again).toEqual({ newTree: first.newTree, newNodeId: 1, newMoveIndex: 0 });
  });

  it('keeps two alternatives to one move as siblings in the order played', () => {
    const one = playMoveAt(mainLine, 0, 1, 'Bc4')!.newTree;
    const two = playMoveAt(one, 0, 1, 'd4')!.newTree;
    expect(shape(two).slice(1)).toEqual([[1, 0, 2, 'Bc4'], [2, 0, 2, 'd4']]);
  });

  it('reuses the largest id after that node was removed', () => {
    const one = playMoveAt(mainLine, 0, 1, 'Bc4')!.newTree;
    const two = playMoveAt(one, 0, 1, 'd4')!.newTree;
    const removed = removeVariation(two, 2).newTree;
    expect(playMoveAt(removed, 0, 1, 'Nc3')!.newNodeId).toBe(2);
  });

  it('keeps each tree its own positions when different moves are played from one tree', () => {
    const base = treeOf('1. e4');
    const withE5 = playMoveAt(base, 0, 0, 'e5')!.newTree;
    const withC5 = playMoveAt(base, 0, 0, 'c5')!.newTree;
    expect(positionAt(withE5, 0, 1)).toBe(fenAfter('e4', 'e5'));
    expect(positionAt(withC5, 0, 1)).toBe(fenAfter('e4', 'c5'));
    expect(positionAt(base, 0, 1)).toBe(fenAfter('e4'));
  });

  it('reads moves permissively and stores the library SAN with its details', () => {
    const played = playMoveAt(treeOf('1. e4 d5'), 0, 1, 'e4xd5')!;
    expect(played.newTree[0].moves[2]).toBe('exd5');
    expect(played.newTree[0].metadata![2]).toEqual({ piece: 'p', fromSquare: 'e4', toSquare: 'd5', isCapture: true, capturedPiece: 'p' });
  });

  it.each([
    ['an illegal move', 0, 'e5'],
    ['a missing node', 7, 'e4'],
    ['text that is no move', 0, 'hello'],
  ])('returns null for %s', (_what, nodeId, san) => {
    expect(playMoveAt(EMPTY_MOVE_TREE, nodeId, -1, san)).toBeNull();
  });

  it('plays from the root position it is given', () => {
    const rootFen = '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1';
    const played = playMoveAt(EMPTY_MOVE_TREE, 0, -1, 'e4', rootFen)!;
    expect(positionAt(played.newTree, 0, 0, rootFen)).toBe('4k3/8/8/8/4P3/8/8/4K3 b - - 0 1');
  });

  it('fails on a root position the library refuses', () => {
    expect(() => playMoveAt(EMPTY_MOVE_TREE, 0, -1, 'e4', 'not a fen')).toThrow();
  });
});

describe('wire form', () => {
  it('has exactly the node and move keys, with capturedPiece only on captures', () => {
    const tree = playMoveAt(treeOf('1. e4 d5'), 0, 1, 'exd5')!.newTree;
    expect(JSON.parse(JSON.stringify(tree))).toEqual([
      {
        nodeId: 0,
        parentNodeId: -1,
        edgeNodeIndex: 0,
        moves: ['e4', 'd5', 'exd5'],
        metadata: [
          { piece: 'p', fromSquare: 'e2', toSquare: 'e4', isCapture: false },
          { piece: 'p', fromSquare: 'd7', toSquare: 'd5', isCapture: false },
          { piece: 'p', fromSquare: 'e4', toSquare: 'd5', isCapture: true, capturedPiece: 'p' },
        ],
      },
    ]);
  });

  it('marks en passant as a capture of a pawn', () => {
    const tree = treeOf('1. e4 a6 2. e5 d5 3. exd6');
    expect(moveInfoAt(tree, 0, 4)).toEqual({ piece: 'p', fromSquare: 'e5', toSquare: 'd6', isCapture: true, capturedPiece: 'p' });
  });
});

describe('positionAt', () => {
  const tree = treeOf('1. e4 e5 2. Nf3 (2. Bc4 Nf6 (2... Bc5)) Nc6');

  it.each([
    ['the root start', 0, -1, START_FEN],
    ['a main-line move', 0, 2, fenAfter('e4', 'e5', 'Nf3')],
    ['an index past the last move', 0, 99, fenAfter('e4', 'e5', 'Nf3', 'Nc6')],
    ['the start of a variation', 1, -1, fenAfter('e4', 'e5')],
    ['inside a variation', 1, 1, fenAfter('e4', 'e5', 'Bc4', 'Nf6')],
    ['a nested variation', 2, 0, fenAfter('e4', 'e5', 'Bc4', 'Bc5')],
    ['a node that does not exist', 9, 0, START_FEN],
  ])('gives %s', (_what, nodeId, moveIndex, fen) => {
    expect(positionAt(tree, nodeId, moveIndex)).toBe(fen);
  });

  it('returns a missing node root FEN unchanged, but writes a loaded root as the library does', () => {
    const shortFen = '4k3/8/8/8/8/8/8/4K3 w - -';
    expect(positionAt(EMPTY_MOVE_TREE, 3, 0, shortFen)).toBe(shortFen);
    expect(positionAt(EMPTY_MOVE_TREE, 0, -1, shortFen)).toBe('4k3/8/8/8/8/8/8/4K3 w - - 0 1');
  });

  it('ends a node replay at a rejected move and continues on the child from there', () => {
    const broken: MoveTree = [
      { nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['e4', 'Ke7', 'e5', 'Nf3'] },
      { nodeId: 1, parentNodeId: 0, edgeNodeIndex: 3, moves: ['d5'] },
    ];
    expect(positionAt(broken, 0, 3)).toBe(fenAfter('e4'));
    expect(positionAt(broken, 1, 0)).toBe(fenAfter('e4', 'd5'));
  });

  it('treats a node whose parents never reach the root as missing', () => {
    const orphan: MoveTree = [
      { nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['e4'] },
      { nodeId: 2, parentNodeId: 5, edgeNodeIndex: 0, moves: ['d4'] },
      { nodeId: 3, parentNodeId: 4, edgeNodeIndex: 0, moves: ['c4'] },
      { nodeId: 4, parentNodeId: 3, edgeNodeIndex: 0, moves: ['b4'] },
    ];
    expect(positionAt(orphan, 2, 0)).toBe(START_FEN);
    expect(positionAt(orphan, 4, 0)).toBe(START_FEN);
  });

  it('fails on a root position the library refuses', () => {
    expect(() => positionAt(tree, 0, 1, '8/8/8 w - - 0 1')).toThrow();
  });
});

describe('pathToNode', () => {
  const tree = treeOf('1. e4 e5 2. Nf3 (2. Bc4 Nf6 (2... Bc5)) Nc6');

  it('lists the nodes from the root with the moves each contributes', () => {
    expect(pathToNode(tree, 2)!.map((step) => [step.node.nodeId, step.movesUsed])).toEqual([[0, 2], [1, 1], [2, 1]]);
  });

  it.each([
    ['a missing node', tree, 7],
    ['a broken chain', [...tree, { nodeId: 8, parentNodeId: 6, edgeNodeIndex: 0, moves: ['d4'] }], 8],
    ['a cycle of parents', [...tree, { nodeId: 8, parentNodeId: 9, edgeNodeIndex: 0, moves: ['d4'] }, { nodeId: 9, parentNodeId: 8, edgeNodeIndex: 0, moves: ['c4'] }], 8],
  ])('is null for %s', (_what, t, nodeId) => {
    expect(pathToNode(t, nodeId)).toBeNull();
  });
});

describe('moveInfoAt', () => {
  const tree = treeOf('1. e4 e5');
  it.each([
    [0, 1, { piece: 'p', fromSquare: 'e7', toSquare: 'e5', isCapture: false }],
    [0, -1, null],
    [0, 2, null],
    [4, 0, null],
  ])('node %i, index %i', (nodeId, moveIndex, info) => {
    expect(moveInfoAt(tree, nodeId, moveIndex)).toEqual(info);
  });

  it('is null for a tree without details', () => {
    expect(moveInfoAt([{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['e4'] }], 0, 0)).toBeNull();
  });
});

describe('cutTreeAfter', () => {
  const tree = treeOf('1. e4 (1. d4) e5 2. Nf3 (2. Bc4) Nc6 3. Bb5 (3. Bc4 (3. d4 exd4) Bc5) a6 (3... Nf6)');

  it('keeps moves up to the point and the variations branching at or before it', () => {
    const cut = cutTreeAfter(tree, 0, 3);
    expect(shape(cut.newTree)).toEqual([[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 0, 'd4'], [2, 0, 2, 'Bc4']]);
    expect(cut.newTree[0].metadata).toHaveLength(4);
    expect([cut.newActiveNodeId, cut.newActiveMoveIndex]).toEqual([0, 3]);
  });

  it('returns the same tree when nothing follows the point', () => {
    const last = tree.find((n) => n.nodeId === 4)!;
    expect(cutTreeAfter(tree, 4, last.moves.length - 1).newTree).toBe(tree);
  });

  it('keeps the metadata absent on a tree without details', () => {
    const words: MoveTree = [{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['e4', 'e5'] }];
    expect(cutTreeAfter(words, 0, 0).newTree).toEqual([{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['e4'] }]);
  });
});

describe('removeVariation', () => {
  const tree = treeOf('1. e4 (1. d4 d5 (1... Nf6)) e5 2. Nf3 (2. Bc4) Nc6');

  it.each([
    ['a variation at index 0 with its sub-variation', 1, [[0, -1, 0, 'e4 e5 Nf3 Nc6'], [3, 0, 2, 'Bc4']], [0, -1]],
    ['a variation further on', 3, [[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 0, 'd4 d5'], [2, 1, 1, 'Nf6']], [0, 1]],
    ['a nested variation', 2, [[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 0, 'd4 d5'], [3, 0, 2, 'Bc4']], [1, 0]],
  ])('removes %s', (_what, nodeId, nodes, point) => {
    const removed = removeVariation(tree, nodeId);
    expect(shape(removed.newTree)).toEqual(nodes);
    expect([removed.newActiveNodeId, removed.newActiveMoveIndex]).toEqual(point);
  });

  it.each([['the root', 0], ['a missing node', 42]])('clears the tree for %s', (_what, nodeId) => {
    const cleared = removeVariation(tree, nodeId);
    expect(cleared.newTree).toEqual([{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: [], metadata: [] }]);
    expect([cleared.newActiveNodeId, cleared.newActiveMoveIndex]).toEqual([0, -1]);
  });

  it('keeps an already empty tree', () => {
    const empty = parsePgnToTree('*')!;
    expect(removeVariation(empty, 0).newTree).toBe(empty);
  });
});

describe('fenKey and pointFromService', () => {
  it('keys a FEN by its first four fields', () => {
    expect(fenKey('8/8/8/8/8/8/8/K1k5 b - e3 12 40')).toBe('8/8/8/8/8/8/8/K1k5 b - e3');
  });

  it.each([
    [{ node_id: 3, move_index: -1 }, { nodeId: 3, moveIndex: -1 }],
    [{ node_id: 0, move_index: 0 }, { nodeId: 0, moveIndex: 0 }],
    [{ node_id: 3 }, null],
    [{ move_index: 2 }, null],
    [{ node_id: null, move_index: 2 }, null],
  ])('reads %j', (record, point) => {
    expect(pointFromService(record)).toEqual(point);
  });
});
