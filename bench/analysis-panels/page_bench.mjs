// The analysis of an 80-move game in the real program: time from opening its coaching session
// to the first evaluation drawn and to the game summary with its key positions drawn, beside
// the service's own time for the same two jobs through its HTTP API; then 20 positions stepped
// through one per 100 ms, with the analysis jobs started and the event streams still open
// afterwards. Prints figures; asserts nothing.
// Run: bench/analysis-panels/run.sh (needs the automation build in build/). It calls
//   node page_bench.mjs api <figures.json>                       (service alone, writes figures)
//   node page_bench.mjs program <figures.json> <service log> <port>  (the program, prints both)
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import { startDisplay } from '../../e2e/lib/display.js';
import { openSession, startDriver } from '../../e2e/lib/driver.js';
import { repoRoot, sleep, waitFor } from '../../e2e/lib/env.js';
import { apiCaller, newReturningUser, seeded } from '../lib/common.mjs';

const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { Chess } = await import(require.resolve('chess.js'));

const [mode, figuresFile, serviceLog, servicePort] = process.argv.slice(2);
const apiBase = JSON.parse(readFileSync(`${repoRoot}/build/settings.json`, 'utf8')).apiBase;
const call = apiCaller(apiBase);
const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
// A position outside the game, analysed first so that both sides meet a running engine.
const WARM_UP_FEN = 'rnbqkbnr/pppp1ppp/8/4p3/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2';
const MOVES = 80;
const STEPS = 20;
const STEP_MS = 100;

/** The same seeded game of `MOVES` moves (both sides) on every run, never ending early. */
function benchmarkGame() {
  for (let seed = 11; ; seed++) {
    const random = seeded(seed);
    const board = new Chess();
    while (board.history().length < MOVES * 2) {
      const options = board.moves().filter((san) => {
        board.move(san);
        const over = board.isGameOver();
        board.undo();
        return !over;
      });
      if (options.length === 0) break;
      board.move(options[Math.floor(random() * options.length)]);
    }
    if (board.history().length < MOVES * 2) continue;
    board.header('Event', 'Analysis benchmark', 'White', 'White', 'Black', 'Black', 'Result', '*');
    return board.pgn();
  }
}

/** Reads a job's event stream until `until(event)` holds; null when the stream ends first. */
async function follow(path, token, until) {
  const res = await fetch(apiBase + path, { headers: { Authorization: `Bearer ${token}`, Accept: 'text/event-stream' } });
  if (!res.ok) throw new Error(`${path}: HTTP ${res.status}`);
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return null;
    buffer += decoder.decode(value, { stream: true });
    for (let end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
      const line = buffer.slice(0, end).trim();
      buffer = buffer.slice(end + 1);
      if (!line.startsWith('data:')) continue;
      const event = JSON.parse(line.slice(5).trim());
      if (until(event)) {
        await reader.cancel().catch(() => {});
        return event;
      }
    }
  }
}

async function warmUp(token) {
  const start = await call('/analysis/start', { fen: WARM_UP_FEN, pgn: null, coaching_session_id: null }, token);
  if (start.status !== 'p_deep_done') await follow(`/analysis/jobs/${start.job_id}/events`, token, (e) => ['done', 'error'].includes(e.type));
}

/** The service alone: the same two jobs the workspace starts when the game is opened. */
async function measureApi(pgn) {
  const token = await newReturningUser(call, 'bench-api');
  const session = await call('/coaching-sessions', { root_fen: START_FEN, root_pgn: pgn, name: 'Analysis benchmark' }, token);
  await warmUp(token);
  const t0 = performance.now();
  const since = () => performance.now() - t0;
  const position = (async () => {
    const start = await call('/analysis/start', { fen: START_FEN, pgn, coaching_session_id: session.id }, token);
    if (start.results?.stockfish) return since();
    await follow(`/analysis/jobs/${start.job_id}/events`, token, (e) => e.type === 'stockfish' || e.type === 'error');
    return since();
  })();
  const game = (async () => {
    const start = await call('/game-analysis/start', { pgn }, token);
    let evals = start.status === 'g_evals_done' ? since() : null;
    if (start.results?.game_analysis?.key_positions) return { evals, keys: since() };
    await follow(`/game-analysis/jobs/${start.job_id}/events`, token, (e) => {
      if (e.type === 'g_evals_done') evals ??= since();
      return ['g_key_positions_done', 'done', 'error'].includes(e.type);
    });
    return { evals, keys: since() };
  })();
  const [evaluation, summary] = await Promise.all([position, game]);
  return { evaluation, evals: summary.evals, keys: summary.keys };
}

// In the page: the moments after the frames that first show an evaluation caption, the "Game"
// card and the "Key Positions" card (a message posted from the frame's callback runs once the
// frame is done), counted from the opening of the session.
function installProbe() {
  const marks = { t0: null, evaluation: null, game: null, keys: null };
  window.__analysisBench = marks;
  const mark = (name) => {
    marks[name] = 'drawing';
    marks[`${name}InPage`] = performance.now() - marks.t0;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (marks[name] = performance.now() - marks.t0);
      channel.port2.postMessage(null);
    });
  };
  // The requests the page sends, to tell the opening of the session from the analysis itself.
  const requests = [];
  marks.requests = requests;
  const original = window.fetch;
  window.fetch = async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input.url, location.href);
    const entry = { request: `${init?.method ?? 'GET'} ${url.pathname}`, sent: since(), answered: null };
    requests.push(entry);
    try {
      return await original(input, init);
    } finally {
      entry.answered = since();
    }
  };
  const since = () => (marks.t0 === null ? null : performance.now() - marks.t0);
  // Stretches over 50 ms in which the main thread was busy (gaps between timer beats), until
  // the first evaluation is drawn.
  const busy = [];
  marks.busy = busy;
  let beat = performance.now();
  const tick = () => {
    const now = performance.now();
    if (marks.t0 !== null && now - beat > 50) busy.push([Math.round(beat - marks.t0), Math.round(now - beat)]);
    beat = now;
    if (typeof marks.evaluation !== 'number') setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const check = () => {
    if (marks.t0 === null) return;
    const captions = [...document.querySelectorAll('.eval-bar__caption')].map((c) => c.textContent);
    if (marks.evaluation === null && captions.some((c) => /advantage|edge|Equal position|forced mate/.test(c))) mark('evaluation');
    const titles = [...document.querySelectorAll('.analysis-card__title')].map((t) => t.textContent);
    if (marks.game === null && titles.includes('Game')) mark('game');
    if (marks.keys === null && titles.includes('Key Positions')) mark('keys');
  };
  new MutationObserver(check).observe(document.body, { subtree: true, childList: true, characterData: true });
}

const analysisStarts = () => (readFileSync(serviceLog, 'utf8').match(/^POST \S*\/analysis\/start /gm) ?? []).length;

/** Event-stream relays of the program still connected to the service. */
function openRelays() {
  const out = execFileSync('ss', ['-Htnp', 'state', 'established', `( dport = :${servicePort} )`], { encoding: 'utf8' });
  return out.split('\n').filter((line) => /veltrane/.test(line)).length;
}

async function measureProgram(pgn) {
  const token = await newReturningUser(call, 'bench-program');
  const session = await call('/coaching-sessions', { root_fen: START_FEN, root_pgn: pgn, name: 'Analysis benchmark' }, token);
  await warmUp(token);

  const screen = await startDisplay();
  const driver = await startDriver(screen);
  const browser = await openSession(driver, { link: `orvalis://auth?token=${encodeURIComponent(token)}` });
  try {
    await waitFor(() => browser.execute(() => localStorage.getItem('chess-coach-desktop-store')?.includes('"token":"') ?? false), {
      what: 'signed in',
    });
    await browser.execute(installProbe);
    await browser.execute((link) => {
      window.__analysisBench.t0 = performance.now();
      window.__host.emit('deep-link-analyze', link);
    }, `orvalis://analyze?session=${session.id}`);
    const marks = await waitFor(
      () => browser.execute(() => (typeof window.__analysisBench.keys === 'number' ? window.__analysisBench : null)),
      { what: 'the key positions drawn', timeoutMs: 600000, intervalMs: 50 },
    );
    const evaluation = await waitFor(
      () => browser.execute(() => (typeof window.__analysisBench.evaluation === 'number' ? window.__analysisBench.evaluation : null)),
      { what: 'the first evaluation drawn', timeoutMs: 120000 },
    );

    // Stepping: once the opening position's jobs are over, 20 moves forward one per 100 ms.
    await sleep(5000);
    const startsBefore = analysisStarts();
    const relaysBefore = openRelays();
    await browser.executeAsync(
      (steps, every, done) => {
        let made = 0;
        const timer = setInterval(() => {
          document.querySelector('button[title="Next move"]')?.click();
          if (++made === steps) {
            clearInterval(timer);
            done();
          }
        }, every);
      },
      STEPS,
      STEP_MS,
    );
    await sleep(1000);
    const started = analysisStarts() - startsBefore;
    const relaysSoon = openRelays();
    await sleep(9000);
    const relaysLater = openRelays();
    const opened = marks.requests.filter((r) => r.sent !== null);
    return { evaluation, evaluationInPage: marks.evaluationInPage, game: marks.game, keys: marks.keys, started, relaysBefore, relaysSoon, relaysLater, opened, busy: marks.busy };
  } finally {
    await browser.deleteSession().catch(() => {});
    await driver.stop();
    await screen.stop();
  }
}

const pgn = benchmarkGame();
if (mode === 'api') {
  writeFileSync(figuresFile, JSON.stringify(await measureApi(pgn)));
} else {
  const api = JSON.parse(readFileSync(figuresFile, 'utf8'));
  const program = await measureProgram(pgn);
  const ms = (v) => (typeof v === 'number' ? `${v.toFixed(0)} ms` : 'n/a').padStart(9);
  const GOAL_MS = 100;
  const row = (name, client, service) => {
    const added = typeof client === 'number' && typeof service === 'number' ? client - service : null;
    const verdict = added === null ? '' : added <= GOAL_MS ? 'met' : 'not met';
    return `${name.padEnd(38)} ${ms(client)} ${ms(service)} ${ms(added)}   goal: service + ${GOAL_MS} ms = ${ms(typeof service === 'number' ? service + GOAL_MS : null).trim()} (${verdict})`;
  };
  console.log(`game: ${MOVES} moves (${MOVES * 2} half-moves), one engine, a fresh database for each side`);
  console.log(`${''.padEnd(38)} ${'program'.padStart(9)} ${'service'.padStart(9)} ${'client +'.padStart(9)}`);
  console.log(row('first evaluation drawn', program.evaluation, api.evaluation));
  console.log(row('game summary drawn (evaluations)', program.game, api.evals));
  console.log(row('key positions drawn', program.keys, api.keys));
  // Where the program's time went before and around its analysis requests.
  const first = (pattern) => program.opened.find((r) => pattern.test(r.request));
  const position = first(/^POST \S*\/analysis\/start$/);
  const game = first(/^POST \S*\/game-analysis\/start$/);
  const before = program.opened
    .filter((r) => position && r.sent < position.sent)
    .map((r) => `${r.request.replace(/[0-9a-f-]{36}/, '…')} (${ms(r.sent).trim()} to ${ms(r.answered).trim()})`);
  console.log(
    `program: position analysis asked at ${ms(position?.sent).trim()}, answered at ${ms(position?.answered).trim()}; ` +
      `game analysis asked at ${ms(game?.sent).trim()}; ${before.length} request(s) before: ${before.join(', ')}`,
  );
  console.log(`program: first evaluation in the page at ${ms(program.evaluationInPage).trim()}, on screen at ${ms(program.evaluation).trim()}`);
  console.log(`program: main thread busy over 50 ms before the first evaluation [start, length]: ${JSON.stringify(program.busy)}`);
  console.log(
    `stepping ${STEPS} positions, one per ${STEP_MS} ms: ${program.started} analysis job(s) started ` +
      `(target: 1, for the position the board rests on; ${STEPS - 1} passed through)`,
  );
  console.log(
    `event-stream relays open: ${program.relaysBefore} before, ${program.relaysSoon} 1 s after the last step, ` +
      `${program.relaysLater} 10 s after (target: none left once the last job ends)`,
  );
}
