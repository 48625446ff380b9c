// The game library of the real program over a library of 2,000 games: time from opening
// "/games" to the first cards drawn, frame times while scrolling to the end of the library
// (pages load as the end comes into view), and the thumbnail requests made on the way. The
// floor is the same program and library with the cards' boards left out, so their positions
// are neither fetched nor drawn. Prints figures; asserts nothing.
// Run: bench/games/run.sh (needs the automation build in build/; starts its own service, whose
// Lichess is the stand-in this script serves at VCC_BENCH_LICHESS_URL).
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';

import { startDisplay } from '../../e2e/lib/display.js';
import { openSession, startDriver } from '../../e2e/lib/driver.js';
import { repoRoot, waitFor } from '../../e2e/lib/env.js';
import { percentile, seeded } from '../lib/common.mjs';

const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { Chess } = await import(require.resolve('chess.js'));

const ACCOUNTS = 10;
const GAMES_PER_ACCOUNT = 200; // the most one synchronisation brings in
const DISTINCT_LINES = 40;
const OPENS = 7;
const SCROLL_STEP = 60; // pixels per frame: a brisk wheel scroll
const SCROLL_LIMIT_S = 300; // a run that has not reached the end by then stops and reports how far it got
const FRAME_MS = 1000 / 60;
const apiBase = JSON.parse(readFileSync(`${repoRoot}/build/settings.json`, 'utf8')).apiBase;
const lichessUrl = process.env.VCC_BENCH_LICHESS_URL;
if (!lichessUrl) throw new Error('VCC_BENCH_LICHESS_URL is not set; run bench/games/run.sh');

/** Movetext of a random game of 30 to 90 half-moves that stops before any mate. */
function randomLine(random) {
  const board = new Chess();
  const plies = 30 + Math.floor(random() * 61);
  for (let i = 0; i < plies; i++) {
    const moves = board.moves();
    const safe = moves.filter((san) => !san.includes('#'));
    if (safe.length === 0) break;
    board.move(safe[Math.floor(random() * safe.length)]);
  }
  return board
    .history()
    .map((san, i) => (i % 2 === 0 ? `${i / 2 + 1}. ${san}` : san))
    .join(' ');
}

const random = seeded(13);
const lines = Array.from({ length: DISTINCT_LINES }, () => randomLine(random));
const RESULTS = ['1-0', '0-1', '1/2-1/2'];
const CLOCKS = [[60, 0], [180, 2], [600, 5], [1800, 0]];
const now = Date.now();
const accounts = Array.from({ length: ACCOUNTS }, (_, a) => `BenchPlayer${a}`);
const gamesOf = new Map(
  accounts.map((name, a) => [
    name.toLowerCase(),
    Array.from({ length: GAMES_PER_ACCOUNT }, (_, i) => {
      const n = a * GAMES_PER_ACCOUNT + i;
      const id = `bg${String(n).padStart(6, '0')}`;
      const [white, black] = n % 2 === 0 ? [name, `rival${n}`] : [`rival${n}`, name];
      const result = RESULTS[n % RESULTS.length];
      const [initial, increment] = CLOCKS[n % CLOCKS.length];
      const pgn = `[Event "Rated game"]\n[Site "https://lichess.org/${id}"]\n[White "${white}"]\n[Black "${black}"]\n[Result "${result}"]\n\n${lines[n % DISTINCT_LINES]} ${result}\n`;
      return { id, createdAt: now - (n + 1) * 600_000, clock: { initial, increment }, pgn };
    }),
  ]),
);

// Lichess as the service sees it: the benchmark's players and their games.
function startFakeLichess() {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://fake').pathname;
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type });
      res.end(body);
    };
    let match;
    if ((match = /^\/api\/user\/([^/]+)$/.exec(path)) && gamesOf.has(match[1].toLowerCase())) {
      const name = accounts.find((a) => a.toLowerCase() === match[1].toLowerCase());
      return send(200, 'application/json', JSON.stringify({ id: name.toLowerCase(), username: name }));
    }
    if ((match = /^\/api\/games\/user\/([^/]+)$/.exec(path)) && gamesOf.has(match[1].toLowerCase())) {
      return send(200, 'application/x-ndjson', gamesOf.get(match[1].toLowerCase()).map((g) => JSON.stringify(g)).join('\n') + '\n');
    }
    send(404, 'application/json', '{"error":"Not found"}');
  });
  const { port } = new URL(lichessUrl);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(Number(port), '127.0.0.1', () => resolve(server));
  });
}

async function call(path, { token, method = 'GET', body } = {}) {
  const res = await fetch(apiBase + path, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${path}: HTTP ${res.status} ${await res.text()}`);
  return res.json();
}

const ms = (value) => `${value.toFixed(1).padStart(6)} ms`;

// ---- in the page ----

/** Counts the requests for the games' PGN (what thumbnails fetch), by game id. */
function installRequestCounter() {
  window.__pgnRequests = [];
  const original = window.fetch;
  window.fetch = (input, init) => {
    const url = typeof input === 'string' ? input : input.url;
    if (url.includes('/games/pgn?')) window.__pgnRequests.push(new URL(url).searchParams.get('game_id'));
    return original(input, init);
  };
}

/**
 * Opens the library from the navigation bar; answers the milliseconds until the cards of the
 * freshly loaded first page rise into view, painted. The page first shows the list the store
 * still holds and empties it as its reset load starts; the cards counted are those that follow.
 */
function openLibrary(done) {
  const button = [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === 'Game Review');
  let emptied = false;
  let finished = false;
  const check = () => {
    if (finished || !document.querySelector('.games-page')) return;
    if (!emptied) emptied = document.querySelector('.game-card') === null;
    if (!emptied || !document.querySelector('.game-card.card-rise')) return;
    finished = true;
    observer.disconnect();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now() - start);
      channel.port2.postMessage(null);
    });
  };
  const observer = new MutationObserver(check);
  observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
  const start = performance.now();
  button.click();
  check();
}

/**
 * Scrolls the library `step` pixels a frame until its end is reached and no page is left to load,
 * recording each frame's interval and whether the view moved in it. Runs in the background;
 * `window.__scroll.done` tells when it has finished.
 */
function startScrolling(step) {
  const page = document.querySelector('.games-page');
  const state = { frames: [], waits: 0, done: false, startedAt: performance.now() };
  window.__scroll = state;
  let last = null;
  let moved = false;
  let stillAtEnd = 0;
  let waiting = false;
  const frame = (ts) => {
    if (last !== null) state.frames.push([ts - last, moved]);
    if (state.stop) {
      state.done = true;
      state.endedAt = performance.now();
      return;
    }
    last = ts;
    const before = page.scrollTop;
    const more = document.querySelector('.games-sentinel') !== null || document.querySelector('.games-loading') !== null;
    const atEnd = before + page.clientHeight >= page.scrollHeight - 2;
    if (atEnd && !more) {
      if (++stillAtEnd > 30) {
        state.done = true;
        state.endedAt = performance.now();
        return;
      }
    } else stillAtEnd = 0;
    if (atEnd && more && !waiting) state.waits++;
    waiting = atEnd && more;
    page.scrollTop = before + step;
    moved = page.scrollTop !== before;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// ---- driving ----

async function runVariant(driver, token, { plain }) {
  const browser = await openSession(driver, { link: `orvalis://auth?token=${encodeURIComponent(token)}` });
  try {
    await browser.setWindowRect(null, null, 1280, 860);
    // Signing in synchronises every linked account, and each synchronisation reloads the first
    // page; the measures start once the first page has stood still for 3 s.
    let steady = 0;
    await waitFor(
      async () => {
        const cards = await browser.execute(() => document.querySelectorAll('.games-page .game-card').length);
        steady = cards >= 20 ? steady + 1 : 0;
        return steady >= 15;
      },
      { what: 'the library, settled', timeoutMs: 60000, intervalMs: 200 },
    );
    if (plain) {
      // Cards without their boards: a board that is not displayed never comes near the visible area.
      await browser.execute(() => {
        const style = document.createElement('style');
        style.textContent = '.game-card__board { display: none !important; }';
        document.head.append(style);
      });
    }
    await browser.execute(installRequestCounter);
    await browser.setTimeout({ script: 60000 });

    const opens = [];
    for (let i = 0; i < OPENS; i++) {
      await browser.$('button=Settings').click();
      await waitFor(async () => !(await browser.execute(() => document.querySelector('.games-page') !== null)), { what: 'the settings page' });
      opens.push(await browser.executeAsync(openLibrary));
    }
    // The first page and its thumbnails settle before the scroll starts.
    await new Promise((resolve) => setTimeout(resolve, 1500));

    await browser.execute(startScrolling, SCROLL_STEP);
    const reached = await waitFor(() => browser.execute(() => window.__scroll.done), {
      what: 'the end of the library',
      timeoutMs: SCROLL_LIMIT_S * 1000,
      intervalMs: 500,
    }).then(
      () => true,
      async () => {
        await browser.execute(() => (window.__scroll.stop = true));
        await waitFor(() => browser.execute(() => window.__scroll.done), { what: 'the scroll to stop' });
        return false;
      },
    );
    // Thumbnails near the end finish loading.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    return await browser.execute(() => ({
      frames: window.__scroll.frames,
      waits: window.__scroll.waits,
      seconds: (window.__scroll.endedAt - window.__scroll.startedAt) / 1000,
      requests: window.__pgnRequests,
      cards: document.querySelectorAll('.game-card').length,
      drawn: document.querySelectorAll('.board-thumbnail__board').length,
      position: Math.round((100 * document.querySelector('.games-page').scrollTop) / document.querySelector('.games-page').scrollHeight),
    })).then((result) => ({ ...result, opens, reached }));
  } finally {
    await browser.deleteSession().catch(() => {});
  }
}

function report(name, result) {
  const moving = result.frames.filter(([, moved]) => moved).map(([interval]) => interval);
  const over = moving.filter((interval) => interval > FRAME_MS + 1).length;
  const distinct = new Set(result.requests).size;
  console.log(`${name}:`);
  console.log(
    `  open "/games" to first cards  median ${ms(percentile(result.opens, 0.5))}  first ${ms(result.opens[0])}  longest ${ms(Math.max(...result.opens))}  (${result.opens.length} opens)`,
  );
  console.log(
    `  scrolling frame times         median ${ms(percentile(moving, 0.5))}  p95 ${ms(percentile(moving, 0.95))}  longest ${ms(Math.max(...moving))}  ` +
      `(${moving.length} frames, ${over} over one frame; ${result.waits} waits for a page; ` +
      (result.reached
        ? `${result.seconds.toFixed(1)} s to the end)`
        : `stopped after ${result.seconds.toFixed(1)} s, ${result.cards} of the library's games loaded, ${result.position}% down)`),
  );
  console.log(
    `  thumbnail requests            ${result.requests.length} for ${distinct} games, ${result.requests.length - distinct} twice; ` +
      `${result.cards} cards, ${Math.round(result.drawn)} boards drawn`,
  );
  return { opens: percentile(result.opens, 0.5), p95: percentile(moving, 0.95) };
}

const lichess = await startFakeLichess();
const screen = await startDisplay({ width: 1600, height: 1000 });
const driver = await startDriver(screen);
try {
  const { access_token: token } = await call('/auth/register', {
    method: 'POST',
    body: { email: `games-bench-${Date.now()}@example.com`, password: 'benchmark password 1' },
  });
  await call('/auth/me', { token, method: 'PUT', body: { show_onboarding_wizard: false, lichess_usernames: accounts } });
  let imported = 0;
  for (const username of accounts) {
    imported += (await call('/games/sync', { token, method: 'POST', body: { platform: 'lichess', username, limit: GAMES_PER_ACCOUNT } })).imported;
  }
  // The program synchronises every linked account at sign-in; with nothing new, that only reloads the first page.
  console.log(`library: ${imported} games from ${ACCOUNTS} Lichess accounts, ${DISTINCT_LINES} distinct move lines of 30 to 90 half-moves; window 1280×860`);

  const floor = report('floor: cards without boards', await runVariant(driver, token, { plain: true }));
  const full = report('library: cards with thumbnails', await runVariant(driver, token, { plain: false }));
  console.log(
    `first cards: ${(full.opens / floor.opens).toFixed(2)}× the floor (goal: within 1.2×); ` +
      `scrolling p95 ${full.p95.toFixed(1)} ms, ${(full.p95 / floor.p95).toFixed(2)}× the floor's ${floor.p95.toFixed(1)} ms (goal: within 1.5×)`,
  );
} finally {
  await driver.stop();
  await screen.stop();
  await new Promise((resolve) => lichess.close(resolve));
}
