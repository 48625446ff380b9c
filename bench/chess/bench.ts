// Move-tree benchmark: each figure is printed beside its floor, the rules library replaying
// the same moves once (one board per line, move() per SAN, no tree), measured in the same run.
import { findPosition, graftUciLine, parsePgnToTree, playMoveAt, positionAt, type MoveTree } from '../../frontend/src/chess/index';
import { Chess, gameTree, pointsOf, randomGame, randomSource, treeToPgn } from './fixtures';

const RUNS = 9;

interface Task<T> {
  /** Fresh input for one run; not timed. */
  readonly prepare: () => T;
  readonly run: (input: T) => unknown;
}

const task = <T>(prepare: () => T, run: (input: T) => unknown): Task<unknown> => ({ prepare, run: run as (input: unknown) => unknown });

function timed({ prepare, run }: Task<unknown>): number {
  const input = prepare();
  const start = performance.now();
  run(input);
  return performance.now() - start;
}

const median = (times: number[]): number => times.sort((a, b) => a - b)[times.length >> 1];

/** Median wall times in ms of a figure and its floor, run alternately so both see the same machine load. */
function measure(figure: Task<unknown>, floor: Task<unknown>): [number, number] {
  const figures: number[] = [];
  const floors: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    figures.push(timed(figure));
    floors.push(timed(floor));
  }
  return [median(figures), median(floors)];
}

interface Line {
  readonly fen: string;
  readonly sans: readonly string[];
}

/** The floor: replaying each line's moves once from its start. */
function replay(lines: readonly Line[]): void {
  for (const { fen, sans } of lines) {
    const board = new Chess(fen);
    for (const san of sans) board.move(san);
  }
}

/** Every node's moves with its start position. */
const linesOf = (tree: MoveTree): Line[] => tree.map((node) => ({ fen: positionAt(tree, node.nodeId, -1), sans: node.moves }));

const fresh = (tree: MoveTree): MoveTree => structuredClone(tree) as MoveTree;

function report(what: string, figureTask: Task<unknown>, floorTask: Task<unknown>): void {
  const [figure, floor] = measure(figureTask, floorTask);
  console.log(`${what.padEnd(62)} ${figure.toFixed(2).padStart(9)} ms   floor ${floor.toFixed(2).padStart(9)} ms   ${(figure / floor).toFixed(2)}x`);
}

// 1. Parsing a 150-move game (300 plies) with 60 variations and comments.
{
  const tree = gameTree(300, 60, 11);
  const pgn = treeToPgn(tree, randomSource(12));
  // Node numbers follow the text's order, not the order the lines were played in.
  const lineTexts = (t: MoveTree) => t.map((node) => node.moves.join(' ')).sort().join('\n');
  if (lineTexts(parsePgnToTree(pgn)!) !== lineTexts(tree)) throw new Error('fixture PGN does not read back as its tree');
  const lines = linesOf(tree);
  const plies = lines.reduce((sum, line) => sum + line.sans.length, 0);
  console.log(`parse fixture: ${pgn.length} characters, ${tree.length - 1} variations, ${plies} plies in all`);
  report('parsePgnToTree', task(() => pgn, parsePgnToTree), task(() => lines, replay));
}

// 2. findPosition of the last position of a 1,000-ply tree with 100 side lines.
{
  const tree = gameTree(1000, 100, 21);
  const last = tree[0].moves.length - 1;
  const target = positionAt(tree, 0, last);
  const mainLine = linesOf(tree).slice(0, 1);
  const mainFloor = task(() => mainLine, replay);
  report('findPosition, last main-line position, new tree', task(() => fresh(tree), (t) => findPosition(t, target)), mainFloor);
  report('findPosition, same tree again', task(() => tree, (t) => findPosition(t, target)), mainFloor);
  // The board's usual next step: a move played at the end, then a search in the new tree.
  const next = new Chess(target).moves()[0];
  report(
    'findPosition after playMoveAt at the end',
    task(() => playMoveAt(tree, 0, last, next)!.newTree, (t) => findPosition(t, target)),
    mainFloor,
  );
  // A game review's tree comes from the PGN import, which keeps the positions it played.
  const text = treeToPgn(tree, randomSource(22));
  report('findPosition, tree just parsed from its PGN', task(() => parsePgnToTree(text)!, (t) => findPosition(t, target)), mainFloor);
  const absent = '4k3/8/8/8/8/8/8/4K3 w - - 0 1';
  const allLines = linesOf(tree);
  report('findPosition, absent position (every point), new tree', task(() => fresh(tree), (t) => findPosition(t, absent)), task(() => allLines, replay));
}

// 3. 50 graftUciLine calls of 10-move lines onto a 300-ply tree.
{
  const tree = gameTree(300, 20, 31);
  const random = randomSource(32);
  const points = pointsOf(tree);
  const answers = Array.from({ length: 50 }, () => {
    const point = points[random(points.length)];
    const fen = positionAt(tree, point.nodeId, point.moveIndex);
    const board = new Chess(fen);
    const sans = randomGame(fen, 10, random);
    const uci = sans.map((san) => {
      const move = board.move(san);
      return move.from + move.to + (move.promotion ?? '');
    });
    return { fen, sans, uci };
  });
  const graftAll = (start: MoveTree) => answers.reduce((t, { fen, uci }) => graftUciLine(t, fen, uci), start);
  const grafted = graftAll(tree);
  console.log(`graft fixture: ${tree[0].moves.length}-ply main line, ${tree.length - 1} side lines; after grafting ${grafted.length - 1}`);
  const known = () => {
    findPosition(tree, '8/8/8/8/8/8/8/8 w - - 0 1'); // every position of the tree computed
    return tree;
  };
  report('50 graftUciLine, tree positions known', task(known, graftAll), task(() => answers, replay));
  const treeAndAnswers = [...linesOf(tree), ...answers];
  report('50 graftUciLine, new tree', task(() => fresh(tree), graftAll), task(() => treeAndAnswers, replay));
}
