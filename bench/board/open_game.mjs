// The board benchmarks' common start: the long benchmark game in a coaching session of a new
// returning user, opened in the real program with its move list drawn.
import { readFileSync } from 'node:fs';

import { startDisplay } from '../../e2e/lib/display.js';
import { openSession, startDriver } from '../../e2e/lib/driver.js';
import { repoRoot, waitFor } from '../../e2e/lib/env.js';
import { apiCaller, newReturningUser } from '../lib/common.mjs';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

/** Opens `game` in the program; returns the browser and a `stop` that ends everything it started. */
export async function openBenchmarkGame(game, user) {
  const call = apiCaller(JSON.parse(readFileSync(`${repoRoot}/build/settings.json`, 'utf8')).apiBase);
  const token = await newReturningUser(call, user);
  const session = await call('/coaching-sessions', { root_fen: START, root_pgn: game.pgn, name: 'Board benchmark' }, token);
  const screen = await startDisplay();
  const driver = await startDriver(screen);
  const browser = await openSession(driver, { link: `orvalis://auth?token=${encodeURIComponent(token)}` });
  const stop = async () => {
    await browser.deleteSession().catch(() => {});
    await driver.stop();
    await screen.stop();
  };
  try {
    await waitFor(() => browser.execute(() => localStorage.getItem('chess-coach-desktop-store')?.includes('"token":"') ?? false), {
      what: 'signed in',
    });
    await browser.execute((link) => window.__host.emit('deep-link-analyze', link), `orvalis://analyze?session=${session.id}`);
    await waitFor(() => browser.execute(() => document.querySelector('.move-list-move') !== null), { what: 'the move list', timeoutMs: 20000 });
  } catch (error) {
    await stop();
    throw error;
  }
  return { browser, stop };
}
