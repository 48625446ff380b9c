// A long coach answer streamed into the real program: 4,000 words holding move sequences,
// sent as 2,000 pieces within 2 seconds, beside the same answer sent as one piece. For each
// delivery it prints the React commits that changed the transcript (in all and at most per
// display frame), the longest stretch the page's main thread was busy, and the time from the
// last piece leaving the server to the final drawing of the answer. Prints figures; asserts nothing.
// Run: bench/answer-stream/run.sh (needs the automation build in build/). It calls
//   node page_bench.mjs <program's API port> <coaching service port>
// ANSWER_BENCH_SEQUENCES=<n> changes the number of sequences in the answer (8); with
// ANSWER_BENCH_TRACE=1 each delivery also prints, on standard error, its transcript commits
// (page time, ms into their frame, frame, streamed length, what changed) and its long gaps.
import { readdirSync, readFileSync } from 'node:fs';
import { createServer, request } from 'node:http';
import { fileURLToPath } from 'node:url';

import { startDisplay } from '../../e2e/lib/display.js';
import { openSession, startDriver } from '../../e2e/lib/driver.js';
import { sleep, waitFor } from '../../e2e/lib/env.js';
import { apiCaller, newReturningUser, pageClockOffset, percentile } from '../lib/common.mjs';

const [apiPort, servicePort] = process.argv.slice(2).map(Number);
const WORDS = 4000;
const PIECES = 2000;
const SPREAD_MS = 2000;
const SEQUENCES = Number(process.env.ANSWER_BENCH_SEQUENCES ?? 8);
const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const GAME_PGN = '[Event "Answer benchmark"]\n[White "White"]\n[Black "Black"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 Nc6 *';
const now = () => performance.timeOrigin + performance.now();

const LINES = [
  ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1b5', 'a7a6', 'b5a4', 'g8f6'],
  ['d2d4', 'd7d5', 'c2c4', 'e7e6', 'b1c3', 'g8f6', 'c1g5', 'f8e7'],
  ['c2c4', 'e7e5', 'b1c3', 'g8f6', 'g1f3', 'b8c6', 'g2g3', 'd7d5'],
  ['g1f3', 'd7d5', 'g2g3', 'g8f6', 'f1g2', 'e7e6', 'e1g1', 'f8e7'],
];

/** A sequence tag as the coach writes it: the lines percent-encoded JSON. */
function sequenceTag(id, lines) {
  const linesJson = encodeURIComponent(
    JSON.stringify(lines.map((moves, i) => ({ line_type: 'engine', moves_uci: moves, label: `Line ${i + 1}`, is_default: i === 0 }))),
  );
  return `<sequence id="${id}" startFen="${START_FEN}" linesJson="${linesJson}"/>`;
}

/** About `WORDS` words of Markdown prose in sections, with eight sequences, a position chip and follow-ups. */
function benchmarkAnswer() {
  const filler = 'the knight on f3 keeps an eye on the centre while the bishop prepares to castle and the pawns hold their ground'.split(' ');
  const parts = [];
  let words = 0;
  let section = 0;
  while (words < WORDS) {
    section++;
    parts.push(`### Plan ${section}: **keep the initiative**`);
    const sentence = Array.from({ length: 60 }, (_, i) => filler[(i + section) % filler.length]).join(' ');
    parts.push(`${sentence[0].toUpperCase()}${sentence.slice(1)}. ${sentence}.`);
    parts.push(`- *First*, ${filler.slice(0, 12).join(' ')}\n- *Then* ${filler.slice(6, 20).join(' ')}`);
    words += 4 + 120 + 28;
    if (section % 3 === 0 && section / 3 <= SEQUENCES) parts.push(sequenceTag(`line-${section / 3}`, [LINES[section % 4], LINES[(section + 1) % 4]]));
    if (section === 5) parts.push(`Compare with <boardpos id="start" fen="${START_FEN}">the starting position</boardpos>.`);
  }
  parts.push(`<followup id="more" fen="${START_FEN}" questions="What should Black do next?|Which plan is safest?|Where do the pieces belong?"/>`);
  return parts.join('\n\n');
}

/** `count` pieces of about equal length; a tag travels whole in one piece. */
function pieces(text, count) {
  const units = text.split(/(<sequence\b[^>]*\/>|<followup\b[^>]*\/>|<boardpos\b[^>]*>.*?<\/boardpos>)/s).flatMap((part) =>
    part.startsWith('<') ? [part] : part.match(/\s*\S+/g) ?? [],
  );
  const out = [];
  const size = units.length / count;
  for (let i = 0; i < count; i++) out.push(units.slice(Math.round(i * size), Math.round((i + 1) * size)).join(''));
  return out.filter(Boolean);
}

// The stand-in server on the program's API address: the coach's answer comes from here,
// everything else from the coaching service.
const delivery = { mode: 'one', lastPieceAt: 0, pieces: 0, answers: 0 };
const answer = benchmarkAnswer();

async function streamAnswer(req, res) {
  let body = '';
  for await (const part of req) body += part;
  const threadId = JSON.parse(body).session_id;
  res.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-cache', 'Access-Control-Allow-Origin': req.headers.origin ?? '*' });
  res.socket.setNoDelay(true);
  const send = (event) => res.write(`data: ${JSON.stringify(event)}\n\n`);
  send({ type: 'status', content: 'Looking at the position…' });
  const all = delivery.mode === 'one' ? [answer] : pieces(answer, PIECES);
  delivery.pieces = all.length;
  const start = performance.now();
  // Piece i leaves at i * SPREAD_MS / count; pieces that fell behind the timer go at once.
  for (let i = 0; i < all.length; ) {
    const due = all.length === 1 ? 0 : (i * SPREAD_MS) / (all.length - 1);
    const wait = start + due - performance.now();
    if (wait > 0) await sleep(Math.min(wait, 1));
    else send({ type: 'chunk', content: all[i++] });
  }
  delivery.lastPieceAt = now();
  delivery.spreadMs = performance.now() - start;
  send({ type: 'done', session_id: threadId, assistant_message_id: `bench-${++delivery.answers}`, position_library: {}, sequence_registry: {} });
  res.end();
}

const proxy = createServer((req, res) => {
  if (req.method === 'POST' && req.url.endsWith('/chat/message')) {
    streamAnswer(req, res).catch((error) => {
      console.error('answer stream:', error);
      res.destroy();
    });
    return;
  }
  const upstream = request({ host: '127.0.0.1', port: servicePort, path: req.url, method: req.method, headers: req.headers }, (reply) => {
    res.writeHead(reply.statusCode, reply.headers);
    reply.pipe(res);
  });
  upstream.on('error', () => res.destroy());
  req.pipe(upstream);
});
await new Promise((resolve, reject) => proxy.once('error', reject).listen(apiPort, '127.0.0.1', resolve));

// In the page, from the question on: each React commit with whether it changed the
// transcript and the display frame it fell in; gaps between timer beats, which a busy main
// thread stretches; and the moment after the frame that drew the transcript's last change.
function startRecording() {
  const scroll = document.querySelector('.message-list__scroll');
  const record = { commits: 0, transcriptCommits: [], timeline: [], frame: 0, frameStart: 0, beats: [], longBeats: [], lastDrawnAt: 0, running: true };
  window.__answerRecord = record;
  const markDrawn = () =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (record.lastDrawnAt = performance.timeOrigin + performance.now());
      channel.port2.postMessage(null);
    });
  const changes = new MutationObserver(markDrawn);
  changes.observe(scroll, { subtree: true, childList: true, characterData: true, attributes: true });
  record.stop = () => changes.disconnect();
  const where = (node) => (node.nodeType === 1 ? node : node.parentElement)?.className?.toString().slice(0, 40);
  // React reports a commit once its changes are in the document: the transcript's pending
  // changes tell whether this commit was one of the transcript's.
  window.__answerBench.onCommit = () => {
    record.commits++;
    const pending = changes.takeRecords();
    if (pending.length === 0) return;
    record.transcriptCommits.push(record.frame);
    const t = performance.now();
    const streamed = document.querySelector('[data-testid="streaming-answer"]')?.textContent.length ?? -1;
    const changed = [...new Set(pending.map((m) => `${m.type}:${m.attributeName ?? ''}@${where(m.target)}`))].slice(0, 6);
    record.timeline.push([Math.round(t), Math.round(t - record.frameStart), record.frame, streamed, changed]);
    // The records were taken from the observer, so the drawing that follows is marked here.
    markDrawn();
  };
  const frame = () => {
    record.frame++;
    record.frameStart = performance.now();
    if (record.running) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  let last = performance.now();
  const beat = () => {
    const t = performance.now();
    record.beats.push(t - last);
    if (t - last > 50) record.longBeats.push([Math.round(last), Math.round(t - last)]);
    last = t;
    if (record.running) setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
}

function stopRecording() {
  const record = window.__answerRecord;
  record.running = false;
  record.stop();
  window.__answerBench.onCommit = null;
  return { origin: performance.timeOrigin, longBeats: record.longBeats, timeline: record.timeline, commits: record.commits, transcriptCommits: record.transcriptCommits, frames: record.frame, beats: record.beats, lastDrawnAt: record.lastDrawnAt };
}

/** CPU time (clock ticks) used so far by the chess engine's processes. */
function engineTicks() {
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      if (!/\((stockfish[^)]*)\)/.test(stat)) continue;
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // the process ended meanwhile
    }
  }
  return ticks;
}

/** Waits until the engine has been idle for a second: its analyses of the opened game are done. */
async function engineIdle() {
  let last = engineTicks();
  await waitFor(
    async () => {
      await sleep(1000);
      const ticks = engineTicks();
      const idle = ticks - last < 5;
      last = ticks;
      return idle;
    },
    { what: 'the engine to finish its analyses', timeoutMs: 180000 },
  );
}

async function newThread(browser) {
  await browser.$('button[title="Start a new conversation thread"]').click();
  await waitFor(() => browser.execute(() => document.querySelectorAll('.message-list__entry').length === 0), { what: 'an empty thread' });
  await waitFor(async () => (await browser.$('.chat-input__box').getAttribute('placeholder')) === 'Ask a question...', {
    what: 'the question box to be ready',
    timeoutMs: 90000,
  });
}

async function measure(browser, mode) {
  delivery.mode = mode;
  await newThread(browser);
  await engineIdle();
  await browser.execute(startRecording);
  const answers = delivery.answers;
  const box = await browser.$('.chat-input__box');
  await box.click();
  await box.setValue('What are the plans for both sides?');
  await browser.keys('Enter');
  await waitFor(() => delivery.answers > answers, { what: 'the answer to be sent', timeoutMs: 60000 });
  await waitFor(
    () =>
      browser.execute(
        () => !document.querySelector('[data-testid="streaming-answer"], [data-testid="thinking-card"]') && document.querySelector('.message-list__entry[data-role="assistant"]') !== null,
      ),
    { what: 'the answer to be drawn', timeoutMs: 60000 },
  );
  // Settled: no change to the transcript for a second.
  let drawn = 0;
  await waitFor(
    async () => {
      await sleep(1000);
      const last = await browser.execute(() => window.__answerRecord.lastDrawnAt);
      const still = last === drawn;
      drawn = last;
      return still;
    },
    { what: 'the transcript to settle', timeoutMs: 60000 },
  );
  const record = await browser.execute(stopRecording);
  const { offset } = await pageClockOffset(browser, 20);
  if (process.env.ANSWER_BENCH_TRACE) {
    console.error(`${mode}: ${record.frames} frames; last piece sent at ${Math.round(delivery.lastPieceAt + offset - record.origin)} ms page time`);
    console.error(`  commits ${JSON.stringify(record.timeline)}`);
    console.error(`  gaps over 50 ms [start, length] ${JSON.stringify(record.longBeats)}`);
  }
  const perFrame = new Map();
  for (const frame of record.transcriptCommits) perFrame.set(frame, (perFrame.get(frame) ?? 0) + 1);
  const crowded = [...perFrame.values()].filter((n) => n > 1).length;
  // Commits that drew more of the streamed text, apart from the boards and the widget's own follow-ups.
  const textFrames = new Map();
  let shown = -1;
  for (const [, , frame, streamed] of record.timeline) {
    if (streamed > 0 && streamed !== shown) textFrames.set(frame, (textFrames.get(frame) ?? 0) + 1);
    shown = streamed;
  }
  const viewers = await browser.execute(() => document.querySelectorAll('.message-list__entry[data-role="assistant"] [data-testid="sequence-viewer"]').length);
  return {
    mode,
    pieces: delivery.pieces,
    spreadMs: delivery.spreadMs,
    commits: record.commits,
    transcriptCommits: record.transcriptCommits.length,
    framesWithCommits: perFrame.size,
    mostPerFrame: Math.max(0, ...perFrame.values()),
    crowded,
    textCommits: [...textFrames.values()].reduce((a, b) => a + b, 0),
    mostTextPerFrame: Math.max(0, ...textFrames.values()),
    longestGap: Math.max(...record.beats),
    p99Gap: percentile(record.beats, 0.99),
    medianGap: percentile(record.beats, 0.5),
    lastToDrawn: record.lastDrawnAt - offset - delivery.lastPieceAt,
    viewers,
  };
}

const ms = (v) => `${v.toFixed(1).padStart(7)} ms`;
function print(r) {
  const label = r.mode === 'one' ? 'one piece (baseline)' : `${r.pieces} pieces in ${(r.spreadMs / 1000).toFixed(2)} s`;
  console.log(`${label}`);
  console.log(
    `  transcript commits   ${String(r.transcriptCommits).padStart(5)}  in ${r.framesWithCommits} frames; ` +
      `most in one frame ${r.mostPerFrame}, frames with more than one ${r.crowded} (goal: at most 1 per frame); all React commits ${r.commits}`,
  );
  console.log(`    of which drew more streamed text ${String(r.textCommits).padStart(5)}; most in one frame ${r.mostTextPerFrame}`);
  console.log(`  longest main-thread task ≈ longest gap between timer beats ${ms(r.longestGap)}  (p99 ${ms(r.p99Gap)}, median ${ms(r.medianGap)})`);
  console.log(`  last piece sent to final drawing ${ms(r.lastToDrawn)}   (${r.viewers} sequence viewers drawn)`);
}

const call = apiCaller(`http://127.0.0.1:${servicePort}/api/v1`);
const token = await newReturningUser(call, 'answer-bench');
const game = await call('/games/import', { pgn: GAME_PGN }, token);
const session = await call('/coaching-sessions', { root_fen: START_FEN, root_pgn: GAME_PGN, name: 'Answer benchmark', game_id: game.id }, token);

const screen = await startDisplay({ width: 1600, height: 1000 });
screen.env.VCC_AUTOMATION_PAGE_SCRIPT = fileURLToPath(new URL('page_probe.js', import.meta.url));
const driver = await startDriver(screen);
const browser = await openSession(driver, { link: `orvalis://auth?token=${encodeURIComponent(token)}` });
try {
  await browser.setWindowRect(null, null, 1280, 900);
  await waitFor(() => browser.execute(() => localStorage.getItem('chess-coach-desktop-store')?.includes('"token":"') ?? false), { what: 'signed in' });
  if (!(await browser.execute(() => Boolean(window.__REACT_DEVTOOLS_GLOBAL_HOOK__?.renderers.size)))) {
    throw new Error('the page probe did not load (is build/ an automation build?)');
  }
  await browser.execute((link) => window.__host.emit('deep-link-analyze', link), `orvalis://analyze?session=${session.id}`);
  await browser.$('.coach-column .chat-input__box').waitForExist({ timeout: 20000 });
  console.log(`answer: ${answer.split(/\s+/).length} words, ${answer.length} characters, ${SEQUENCES} sequences`);
  // A first answer warms the page up; then each delivery twice, taking turns.
  await measure(browser, 'one');
  const longest = { one: [], pieces: [] };
  for (const mode of ['one', 'pieces', 'one', 'pieces']) {
    const result = await measure(browser, mode);
    print(result);
    longest[mode].push(result.longestGap);
  }
  const [one, pieces] = [Math.max(...longest.one), Math.max(...longest.pieces)];
  console.log(
    `streamed: longest task ${ms(pieces)} beside the one-piece baseline's ${ms(one)}, ${(pieces / one).toFixed(2)}× ` +
      `(goal: no task longer than the baseline's, 1.00× or less)`,
  );
} catch (error) {
  if (process.env.ANSWER_BENCH_TRACE) await browser.saveScreenshot('/tmp/answer-bench-failure.png');
  throw error;
} finally {
  await browser.deleteSession().catch(() => {});
  await driver.stop();
  await screen.stop();
  proxy.close();
}
