// Answer-tag benchmark: reading coach answers of up to 200 KB, finished and while they
// stream. Each figure is printed beside its floor, one pass over the same text that cuts it
// at every "<" (`split`), measured in the same run.
import { parseAnswerTags, parseStreamingTags, repairPartialMarkdown } from '../../frontend/src/coaching/tags/index';

const RUNS = 7;
const START_FEN = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';

const median = (times: number[]) => times.sort((a, b) => a - b)[times.length >> 1];

function time(run: () => unknown): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

const floorOf = (text: string) => () => text.split('<').length;

function report(what: string, run: () => unknown, floor: () => unknown): void {
  const figures: number[] = [];
  const floors: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    figures.push(time(run));
    floors.push(time(floor));
  }
  const [figure, base] = [median(figures), median(floors)];
  console.log(`${what.padEnd(58)} ${figure.toFixed(2).padStart(9)} ms   floor ${base.toFixed(2).padStart(7)} ms   ${(figure / base).toFixed(1)}x`);
}

const lines = encodeURIComponent(
  JSON.stringify([
    { line_type: 'best_engine', moves_uci: ['e7e5', 'g1f3', 'b8c6', 'f1b5'], label: 'Engine', is_default: true },
    { line_type: 'game_continuation', moves_uci: ['c7c5', 'g1f3'], label: 'Game' },
  ]),
);
const paragraph =
  'The knight on **f3** keeps an eye on e5, and after <boardpos id="b{i}" ref="move-{i}">the exchange on d4</boardpos> ' +
  'Black has to decide where the queen belongs. A quick `h6` is tempting but slow:\n\n' +
  '<sequence id="s{i}" linesJson="' + lines + '" ann0="Central|Develops|Pins"/>\n\n' +
  '| idea | why |\n|---|---|\n| ...d5 | frees the bishop |\n\n' +
  '<followup id="f{i}" questions="Why not h6?|What about d5?" seq="s{i}" move="2"/>\n\n';

function answerOf(size: number): string {
  let text = '';
  for (let i = 0; text.length < size; i++) text += paragraph.replaceAll('{i}', String(i));
  return text;
}

const typical = answerOf(200_000);
console.log(`typical answer: ${typical.length} characters, ${parseAnswerTags(typical, START_FEN).enrichments.length} enrichments`);
report('parseAnswerTags, 200 KB answer', () => parseAnswerTags(typical, START_FEN), floorOf(typical));
report('parseStreamingTags + repairPartialMarkdown, 200 KB', () => repairPartialMarkdown(parseStreamingTags(typical, START_FEN).text), floorOf(typical));

// Texts that send backtracking tag expressions into quadratic time.
for (const [name, unit] of [
  ['unclosed sequence tags', '<sequence x '],
  ['unclosed chips', '<boardpos id="a" ref="b">x '],
  ['unclosed other tags', '<a '],
  ['lone quotes in tags', '<sequence "'],
  ['link labels without an end', '['],
] as const) {
  const text = unit.repeat(Math.ceil(200_000 / unit.length));
  report(`both readers, 200 KB of ${name}`, () => repairPartialMarkdown(parseStreamingTags(text, START_FEN).text) + parseAnswerTags(text, '').text, floorOf(text));
}

// A 4,000-word answer arriving as 2,000 chunks, read again at every chunk (at most one
// read per frame in the program, so this is the worst case).
{
  const answer = answerOf(26_000);
  const chunks = 2_000;
  const step = Math.ceil(answer.length / chunks);
  const perChunk: number[] = [];
  const floors: number[] = [];
  for (let end = step; end < answer.length + step; end += step) {
    const text = answer.slice(0, end);
    perChunk.push(time(() => repairPartialMarkdown(parseStreamingTags(text, START_FEN).text)));
    floors.push(time(floorOf(text)));
  }
  const total = perChunk.reduce((a, b) => a + b, 0);
  const floorTotal = floors.reduce((a, b) => a + b, 0);
  const last = perChunk.length - 1;
  const p99 = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length * 0.99)];
  console.log(`streamed ${answer.length} characters in ${perChunk.length} reads:`);
  console.log(`  total ${total.toFixed(1)} ms (floor ${floorTotal.toFixed(1)} ms)`);
  console.log(`  99th percentile read ${p99(perChunk).toFixed(2)} ms (floor ${p99(floors).toFixed(2)} ms), longest ${Math.max(...perChunk).toFixed(2)} ms`);
  console.log(`  read of the whole answer ${perChunk[last].toFixed(2)} ms (floor ${floors[last].toFixed(2)} ms)`);
}
