// @vitest-environment node
import { START_FEN, parsePgnToTree, positionAt, rootFenFromPgn } from './index';
import { pointsOf, shape } from '../test/trees';

const ENDGAME = '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1';

describe('rootFenFromPgn', () => {
  it.each([
    ['the FEN tag', `[Event "x"]\n[FEN "${ENDGAME}"]\n\n*`, ENDGAME],
    ['a tag in any letter case', `[fen "${ENDGAME}"]`, ENDGAME],
    ['the first of two tags', `[FEN "${ENDGAME}"] [FEN "8/8/8/8/8/8/8/8 w - - 0 1"]`, ENDGAME],
    ['an unchecked value', '[FEN "nonsense"]', 'nonsense'],
    ['a text without the tag', '1. e4 e5', START_FEN],
    ['an empty value', '[FEN ""]', START_FEN],
    ['an empty text', '', START_FEN],
    ['nothing', undefined, START_FEN],
  ])('reads %s', (_what, pgn, fen) => {
    expect(rootFenFromPgn(pgn)).toBe(fen);
  });
});

describe('parsePgnToTree', () => {
  it.each([
    ['a side line of a White move', '1. e4 e5 2. Nf3 (2. Bc4 Nf6) Nc6', [[0, -1, 0, 'e4 e5 Nf3 Nc6'], [1, 0, 2, 'Bc4 Nf6']]],
    ['an alternative to the first move', '1. e4 (1. d4 d5) e5', [[0, -1, 0, 'e4 e5'], [1, 0, 0, 'd4 d5']]],
    ['a side line of a Black move', '1. e4 e5 (1... c5) 2. Nf3', [[0, -1, 0, 'e4 e5 Nf3'], [1, 0, 1, 'c5']]],
    [
      'nested variations numbered by their opening parentheses',
      '1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) d6) (1... e6 (1... d5)) 2. Nf3',
      [[0, -1, 0, 'e4 e5 Nf3'], [1, 0, 1, 'c5 Nf3 d6'], [2, 1, 1, 'c3 d5'], [3, 0, 1, 'e6'], [4, 3, 0, 'd5']],
    ],
    ['an empty variation, whose number is used up', '1. e4 () e5 (1... c5)', [[0, -1, 0, 'e4 e5'], [2, 0, 1, 'c5']]],
    ['a variation inside an empty one, cut off from the tree', '1. e4 ( ( 1. d4 ) ) e5', [[0, -1, 0, 'e4 e5'], [2, 1, 0, 'd4']]],
    ['a variation before the first move', '( 1. d4 ) 1. e4', [[0, -1, 0, 'e4'], [1, 0, 0, 'd4']]],
    ['a variation in a text without main moves', '( 1. d4 )', [[0, -1, 0, ''], [1, 0, 0, 'd4']]],
    ['a variation never closed', '1. e4 e5 (1... c5 2. Nf3 2. Nc3', [[0, -1, 0, 'e4 e5'], [1, 0, 1, 'c5 Nf3']]],
    ['a ")" without "(" ending the parse', '1. e4 e5 ) 2. Nf3', [[0, -1, 0, 'e4 e5']]],
    [
      'comments, glyphs, marks and results anywhere',
      '1. e4! {best by test (d4)} e5?! $2 ; a comment 2. Bc4\n2. Nf3!! 1-0 Nc6 * 3. Bb5 1/2-1/2',
      [[0, -1, 0, 'e4 e5 Nf3 Nc6 Bb5']],
    ],
    ['castling with zeros, as the service reads it', '1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. d3 0-1', [[0, -1, 0, 'e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6 d3']]],
    ['long castling with zeros, with a check mark', '[FEN "r3k3/8/8/8/8/8/8/3K3R b q - 0 1"] 1... 0-0-0+ 2. Ke2', [[0, -1, 0, 'O-O-O+ Ke2']]],
    ['moves written from square to square', '1. e2-e4 d7-d5 2. e4:d5 Ng8-f6 3. Ng1-f3', [[0, -1, 0, 'e4 d5 exd5 Nf6 Nf3']]],
    ['promotions without "=" or in small letters', '[FEN "1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1"] 1. axb8q Kd7 2. c8R', [[0, -1, 0, 'axb8=Q+ Kd7 c8=R']]],
    ['castling with letters and a promotion', '[FEN "4k3/1P6/8/8/8/8/8/4K2R w K - 0 1"] 1. O-O Kd7 2. b8=Q', [[0, -1, 0, 'O-O Kd7 b8=Q']]],
    ['an illegal move, skipped from the unchanged position', '1. e4 e4 e5 2. Nf3', [[0, -1, 0, 'e4 e5 Nf3']]],
    ['a piece letter P before a pawn move', '1. Pe4 e5', [[0, -1, 0, 'e4 e5']]],
    ['move numbers glued to moves and headers spanning lines', '[Event "A\nB"]\n[Site "x"]\n1.e4 e5 2.Nf3', [[0, -1, 0, 'e4 e5 Nf3']]],
  ])('reads %s', (_what, pgn, nodes) => {
    expect(shape(parsePgnToTree(pgn))).toEqual(nodes);
  });

  it('plays a variation from the position before the move it replaces', () => {
    const tree = parsePgnToTree('1. e4 e5 (1... c5) 2. Nf3')!;
    expect(positionAt(tree, 1, -1)).toBe(positionAt(tree, 0, 0));
  });

  it('gives the position of a minimal PGN as root and no moves', () => {
    const pgn = `[FEN "${ENDGAME}"]\n\n*`;
    expect(shape(parsePgnToTree(pgn))).toEqual([[0, -1, 0, '']]);
    expect(parsePgnToTree(pgn)![0].metadata).toEqual([]);
    expect(positionAt(parsePgnToTree(pgn)!, 0, -1, rootFenFromPgn(pgn))).toBe(ENDGAME);
  });

  it('records the library SAN and move details', () => {
    const [root] = parsePgnToTree('[FEN "r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1"] 1. Rxa8+ Ke7')!;
    expect(root.moves).toEqual(['Rxa8+', 'Ke7']);
    expect(root.metadata).toEqual([
      { piece: 'r', fromSquare: 'a1', toSquare: 'a8', isCapture: true, capturedPiece: 'r' },
      { piece: 'k', fromSquare: 'e8', toSquare: 'e7', isCapture: false },
    ]);
  });

  it.each([
    ['the move words of a refused root position', '[FEN "8/8/8 w"] 1. e4 {note} e5 (1... c5) 2. Nf3 1-0', ['e4', 'e5', 'Nf3']],
    ['no tree when no words are left', '[FEN "bad"]\n\n*', null],
  ])('falls back to %s', (_what, pgn, moves) => {
    const tree = parsePgnToTree(pgn);
    expect(tree).toEqual(moves && [{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves }]);
  });

  it('never throws on hostile text', () => {
    // Deeper than a recursive parser could go.
    expect(shape(parsePgnToTree('1. e4 ' + '('.repeat(15000) + ' 1. d4 e5'))).toEqual([[0, -1, 0, 'e4'], [15000, 14999, 0, 'd4 e5']]);
    for (const text of ['', ')(', '{', '[FEN "', '1.'.repeat(1000), '\u0000 e4 ; x\n e5']) {
      expect(() => parsePgnToTree(text)).not.toThrow();
    }
  });
});

describe('positions of a parsed tree', () => {
  // The parser keeps the positions it played; they must be exactly those of a replay
  // of the same tree (a copy, which starts with no positions known).
  it.each([
    ['nested variations', '1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) d6) (1... e6 (1... d5)) 2. Nf3 Nc6 3. Bb5'],
    ['a variation cut off from the tree', '1. e4 ( ( 1. d4 ) ) e5'],
    ['a variation before the first move', '( 1. d4 ) 1. e4'],
    ['a FEN root with an illegal word skipped', `[FEN "${ENDGAME}"] 1. e4 Qh5 Kd7 (1... Kf7) 2. Kd2`],
  ])('%s', (_what, pgn) => {
    const tree = parsePgnToTree(pgn)!;
    const copy = structuredClone(tree);
    const root = rootFenFromPgn(pgn);
    for (const { nodeId, moveIndex: index } of pointsOf(tree)) {
      expect(positionAt(tree, nodeId, index, root), `${nodeId}:${index}`).toBe(positionAt(copy, nodeId, index, root));
    }
  });
});
