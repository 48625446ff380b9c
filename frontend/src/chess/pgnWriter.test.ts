// @vitest-environment node
import { Chess } from 'chess.js';
import { CHESSCOM_MONTHS, LICHESS_GAMES } from '../../../service/test/fakes/sites';
import { EMPTY_MOVE_TREE, START_FEN, parsePgnToTree, playMoveAt, positionAt, rootFenFromPgn, type MoveTree } from './index';
import { writePgn, type PgnComment } from './pgnWriter';
import { tokenizeMoveText, stripHeaders } from './pgnTokens';

/** A tree as nested lines, blind to node numbering: siblings keep their order. */
interface Line {
  moves: string;
  variations: [number, Line][];
}
function lines(tree: MoveTree): Line {
  const at = (nodeId: number): Line => {
    const node = tree.find((n) => n.nodeId === nodeId)!;
    return {
      moves: node.moves.join(' '),
      variations: tree.filter((n) => n.parentNodeId === nodeId).map((n) => [n.edgeNodeIndex, at(n.nodeId)]),
    };
  };
  return at(0);
}

const write = (tree: MoveTree, rootFen = START_FEN, comments: PgnComment[] = [], headers: [string, string][] = []) =>
  writePgn({ headers, tree, rootFen, comments });

const NESTED = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 (3... Nf6 4. O-O (4. d3 Bc5) 4... Nxe4) (3... d6) 4. Ba4 *';

describe('writePgn', () => {
  const published = [...LICHESS_GAMES.map((g) => g.pgn), ...Object.values(CHESSCOM_MONTHS).flat().map((g) => (g as { pgn: string }).pgn)];

  it.each<[string, string]>([
    ...published.map((pgn, i): [string, string] => [`published game ${i + 1}`, pgn]),
    ['nested variations', NESTED],
    ['a side line of the first move and of a Black move', '1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) 1... c5 (1... e5 2. Nf3) 2. Nf3 *'],
    ['a start position with Black to move', `[FEN "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 7"]\n\n7... Nf6 (7... d6 8. d4) 8. Nc3 *`],
    ['a variation of a position without main moves', '( 1. d4 d5 ) *'],
    ['promotions and castling', '[FEN "4k3/1P6/8/8/8/8/8/4K2R w K - 0 1"] 1. O-O (1. b8=Q+ Kd7) 1... Kd7 2. b8=N+ *'],
  ])('reads back the same tree: %s', (_what, pgn) => {
    const tree = parsePgnToTree(pgn)!;
    const rootFen = rootFenFromPgn(pgn);
    const text = write(tree, rootFen);
    expect(lines(parsePgnToTree(text)!)).toEqual(lines(tree));
    expect(rootFenFromPgn(text)).toBe(rootFen);
  });

  it('numbers every move by its ply, Black moves after a break with "..."', () => {
    const tree = parsePgnToTree(NESTED)!;
    const text = write(tree, START_FEN, [{ point: { nodeId: 0, moveIndex: 4 }, text: 'pin' }]);
    expect(stripHeaders(text)).toBe('1. e4 e5 2. Nf3 Nc6 3. Bb5 { pin } 3... a6 (3... Nf6 4. O-O (4. d3 Bc5) 4...\nNxe4) (3... d6) 4. Ba4 *');
  });

  it('writes comments where they were asked, cleaned of what would end them early', () => {
    const tree = parsePgnToTree('1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *')!;
    const text = write(tree, START_FEN, [
      { point: { nodeId: 0, moveIndex: -1 }, text: 'Before any move' },
      { point: { nodeId: 0, moveIndex: 0 }, text: 'A {braced} and [bracketed]\n\nanswer' },
      { point: { nodeId: 1, moveIndex: -1 }, text: 'Sicilian instead' },
      { point: { nodeId: 1, moveIndex: 1 }, text: '   ' },
    ]);
    expect(stripHeaders(text)).toBe(
      '{ Before any move } 1. e4 { A (braced) and (bracketed) answer } 1... e5\n({ Sicilian instead } 1... c5 2. Nf3) 2. Nf3 *',
    );
    expect(lines(parsePgnToTree(text)!)).toEqual(lines(tree));
  });

  it('breaks a long comment over lines of at most 79 characters, read back whole', () => {
    const tree = parsePgnToTree('1. e4 e5 2. Nf3 *')!;
    const answer = Array.from({ length: 60 }, (_, i) => `word${i}`).join(' ');
    const text = write(tree, START_FEN, [{ point: { nodeId: 0, moveIndex: 1 }, text: answer }]);
    expect(text.split('\n').every((line) => line.length <= 79)).toBe(true);
    const comments = tokenizeMoveText(stripHeaders(text)).filter((token) => token.startsWith('{'));
    expect(comments.map((c) => c.replace(/\s+/g, ' '))).toEqual([`{ ${answer} }`]);
    expect(lines(parsePgnToTree(text)!)).toEqual(lines(tree));
  });

  it('writes the seven tags first, keeps the others and marks a set-up position', () => {
    const fen = '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1';
    const text = write(EMPTY_MOVE_TREE, fen, [], [
      ['Annotator', 'Coach'],
      ['White', 'Ann "the rook" \\ Lee'],
      ['Result', '1-0'],
      ['FEN', 'stale'],
      ['bad tag', 'x'],
    ]);
    expect(text).toBe(
      `[Event "?"]\n[Site "?"]\n[Date "?"]\n[Round "?"]\n[White "Ann \\"the rook\\" \\\\ Lee"]\n[Black "?"]\n[Result "1-0"]\n` +
        `[Annotator "Coach"]\n[SetUp "1"]\n[FEN "${fen}"]\n\n1-0\n`,
    );
  });

  it('keeps lines within 79 characters and writes a deep nesting without deep calls', () => {
    let tree: MoveTree = EMPTY_MOVE_TREE;
    let point = { nodeId: 0, moveIndex: -1 };
    // Each line holds one move and one variation, which holds the next: hundreds of levels deep.
    for (let depth = 0; depth < 400; depth++) {
      const [main, other] = new Chess(positionAt(tree, point.nodeId, point.moveIndex)).moves();
      tree = playMoveAt(tree, point.nodeId, point.moveIndex, main)!.newTree;
      const branch = playMoveAt(tree, point.nodeId, point.moveIndex, other)!;
      tree = branch.newTree;
      point = { nodeId: branch.newNodeId, moveIndex: branch.newMoveIndex };
    }
    const text = write(tree);
    expect(text.split('\n').every((line) => line.length <= 79)).toBe(true);
    expect(tokenizeMoveText(stripHeaders(text)).filter((t) => t === '(')).toHaveLength(tree.length - 1);
    // Written again from what it reads back, the text is the same.
    expect(write(parsePgnToTree(text)!)).toBe(text);
  });
});
