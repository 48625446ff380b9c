// Stepping through a long game in the real program: time from a click to the next painted
// frame, per step, with the navigation buttons and with clicks in the move list, beside the
// same measure for a click that changes nothing. Prints figures; asserts nothing.
// Run: node bench/board/page_bench.mjs   (needs the automation build in build/ and the
// local coaching service at the program's API address; scripts/bench.sh board starts one)
import { waitFor } from '../../e2e/lib/env.js';
import { percentile } from '../lib/common.mjs';
import { benchmarkGame } from './game.mjs';
import { openBenchmarkGame } from './open_game.mjs';

const FLOOR_EVERY = 4;
const FRAME_MS = 1000 / 60;

// Each click's event time and the moment after the frame that follows it was painted
// (a message posted from the frame's animation callback runs once the frame is done), split
// where the time goes: the click's own handling (the listener on the window runs after the
// page's), the wait for the frame, and the frame with the work queued before it.
function installProbe() {
  window.__boardBench = [];
  let current = null;
  document.addEventListener(
    'click',
    (event) => {
      const now = performance.now();
      const start = event.timeStamp > 0 && now - event.timeStamp < 1000 ? event.timeStamp : now;
      const step = { start, handled: now, frame: now };
      current = step;
      requestAnimationFrame(() => {
        step.frame = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const done = performance.now();
          window.__boardBench.push({ total: done - start, click: step.handled - start, toFrame: step.frame - step.handled, frame: done - step.frame });
        };
        channel.port2.postMessage(null);
      });
    },
    true,
  );
  window.addEventListener('click', () => {
    if (current) current.handled = performance.now();
    current = null;
  });
}

async function measuredClick(browser, element) {
  const before = await browser.execute(() => window.__boardBench.length);
  await element.click();
  return waitFor(() => browser.execute((n) => (window.__boardBench.length > n ? window.__boardBench[n] : null), before), {
    what: 'the painted frame after a click',
  });
}

const game = benchmarkGame();
const { browser, stop } = await openBenchmarkGame(game, 'bench');
try {
  await browser.execute(installProbe);

  const label = await browser.$('[data-testid="board-move-label"]');
  const floor = [];
  let steps = 0;
  // Floor clicks are interleaved with the steps, so both see the same load.
  const withFloor = async (element) => {
    const step = await measuredClick(browser, element);
    if (++steps % FLOOR_EVERY === 0) floor.push((await measuredClick(browser, label)).total);
    return step;
  };

  // Buttons: the whole main line forward, then back a stretch.
  const next = await browser.$('button[title="Next move"]');
  const previous = await browser.$('button[title="Previous move"]');
  const first = await browser.$('button[title="First move"]');
  if (await first.isEnabled()) await first.click();
  const buttonSteps = [];
  for (let i = 0; i < game.plies; i++) buttonSteps.push(await withFloor(next));
  for (let i = 0; i < 40; i++) buttonSteps.push(await withFloor(previous));
  const buttons = buttonSteps.map((step) => step.total);

  // The move list: every side line opened, then every move clicked in the order shown.
  for (let toggle = await browser.$('[title="Expand variation"]'); await toggle.isExisting(); toggle = await browser.$('[title="Expand variation"]')) {
    await toggle.click();
  }
  const listSteps = [];
  const points = await browser.execute(() => [...document.querySelectorAll('.move-list-move')].map((m) => [m.dataset.node, m.dataset.index]));
  for (const [node, index] of points) {
    listSteps.push(await withFloor(await browser.$(`.move-list-move[data-node="${node}"][data-index="${index}"]`)));
  }
  const list = listSteps.map((step) => step.total);

  const layout = await browser.execute(() => document.querySelector('[data-layout]')?.getAttribute('data-layout') ?? 'unknown');
  const row = (name, values) => {
    const median = percentile(values, 0.5);
    const p95 = percentile(values, 0.95);
    return `${name.padEnd(28)} median ${median.toFixed(1).padStart(6)} ms  p95 ${p95.toFixed(1).padStart(6)} ms  (${values.length} steps)`;
  };
  console.log(`game: ${game.plies} half-moves, ${game.sideLines} side lines; workspace layout ${layout}`);
  console.log(row('floor (click, no change)', floor));
  console.log(row('navigation buttons', buttons));
  console.log(row('move list clicks', list));
  const median = (steps, part) => percentile(steps.map((step) => step[part]), 0.5).toFixed(1);
  for (const [name, steps] of [['buttons', buttonSteps], ['move list', listSteps]]) {
    console.log(
      `${name}, where a step's time goes (medians): the click's handling ${median(steps, 'click')} ms, ` +
        `waiting for the frame ${median(steps, 'toFrame')} ms, the frame and the work queued before it ${median(steps, 'frame')} ms`,
    );
  }
  const floorMedian = percentile(floor, 0.5);
  for (const [name, values] of [['buttons', buttons], ['move list', list]]) {
    const over = percentile(values, 0.95) - percentile(floor, 0.95);
    console.log(
      `${name}: median ${(percentile(values, 0.5) - floorMedian).toFixed(1)} ms, p95 ${over.toFixed(1)} ms over the floor ` +
        `(target: within one frame, ${FRAME_MS.toFixed(1)} ms)`,
    );
  }
} finally {
  await stop();
}
