// Holding → through 100 moves of a long game in the real program: the length of every display
// frame while the key repeats, beside the same hold with the board and the move list hidden
// (the floor), and the position analysis jobs the hold started. Prints figures; asserts nothing.
// The key's repeats are sent as the system sends them for a held key (keydown events marked as
// repeats, 30 a second), since a driver's key press does not repeat.
// Run: node bench/board/held_keys.mjs   (as page_bench.mjs; scripts/bench.sh board-keys starts a service)
import { waitFor } from '../../e2e/lib/env.js';
import { percentile } from '../lib/common.mjs';
import { benchmarkGame } from './game.mjs';
import { openBenchmarkGame } from './open_game.mjs';

const STEPS = 100;
const REPEAT_MS = 33;
const ROUNDS = 2;
// The analysis start waits a quarter second after the last step; this leaves it time to happen.
const SETTLE_MS = 1500;

/** Runs in the page: holds → from the start until the label shows half-move `steps`. */
function hold(steps, repeatMs, settleMs) {
  window.__held = null;
  const ply = () => {
    const match = /^(\d+)\.( …)?/.exec(document.querySelector('[data-testid="board-move-label"]')?.textContent ?? '');
    return match ? (Number(match[1]) - 1) * 2 + (match[2] ? 2 : 1) : 0;
  };
  const press = (repeat) =>
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', repeat, bubbles: true, cancelable: true }));
  const frames = [];
  let holding = true;
  let last = 0;
  const tick = (t) => {
    if (last > 0) frames.push(t - last);
    last = t;
    if (holding) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const started = performance.now();
  press(false);
  const timer = setInterval(() => {
    if (ply() < steps) {
      press(true);
      return;
    }
    clearInterval(timer);
    holding = false;
    const heldMs = performance.now() - started;
    setTimeout(() => {
      const jobs = performance
        .getEntriesByType('resource')
        .filter((entry) => entry.name.includes('/analysis/start') && entry.startTime >= started);
      window.__held = { frames, heldMs, jobs: jobs.map((entry) => Math.round(entry.startTime - started)) };
    }, settleMs);
  }, repeatMs);
}

async function holdOnce(browser, hidden) {
  await browser.execute((hide) => {
    document.getElementById('held-keys-floor')?.remove();
    if (hide) {
      const style = document.createElement('style');
      style.id = 'held-keys-floor';
      style.textContent = '.board-view__board, [data-testid="move-list"] { display: none !important; }';
      document.head.append(style);
    }
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Home', bubbles: true, cancelable: true }));
  }, hidden);
  // Lets the step to the start and any analysis it started settle first.
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  await browser.execute(hold, STEPS, REPEAT_MS, SETTLE_MS);
  return waitFor(() => browser.execute(() => window.__held), { what: 'the held key to reach its move', timeoutMs: 120000, intervalMs: 250 });
}

const game = benchmarkGame();
const { browser, stop } = await openBenchmarkGame(game, 'bench-keys');
try {
  await browser.execute(() => performance.setResourceTimingBufferSize?.(100000));
  const floor = { frames: [], heldMs: [], jobs: [] };
  const shown = { frames: [], heldMs: [], jobs: [] };
  for (let round = 0; round < ROUNDS; round++) {
    for (const [hidden, into] of [[true, floor], [false, shown]]) {
      const run = await holdOnce(browser, hidden);
      into.frames.push(...run.frames);
      into.heldMs.push(run.heldMs);
      into.jobs.push(run.jobs);
    }
  }
  const row = (name, run) =>
    `${name.padEnd(26)} frame median ${percentile(run.frames, 0.5).toFixed(1).padStart(6)} ms  p95 ${percentile(run.frames, 0.95).toFixed(1).padStart(6)} ms  ` +
    `longest ${Math.max(...run.frames).toFixed(1).padStart(6)} ms  (${run.frames.length} frames; ${STEPS} moves in ` +
    `${run.heldMs.map((ms) => ms.toFixed(0)).join(' / ')} ms; analysis jobs started at ms ${run.jobs.map((j) => `[${j.join(', ')}]`).join(' ')})`;
  console.log(`game: ${game.plies} half-moves, ${game.sideLines} side lines; → held through ${STEPS} moves, ${ROUNDS} rounds, repeats every ${REPEAT_MS} ms`);
  console.log(row('floor (boards hidden)', floor));
  console.log(row('held → (boards shown)', shown));
  const limit = 2 * percentile(floor.frames, 0.95);
  console.log(
    `longest frame ${Math.max(...shown.frames).toFixed(1)} ms; analysis jobs per hold ${shown.jobs.map((j) => j.length).join(' / ')} ` +
      `(goal: no frame longer than 2 × the floor's p95 = ${limit.toFixed(1)} ms; one analysis job at the end, ` +
      'none when the hold ends on a position already analysed in full)',
  );
} finally {
  await stop();
}
