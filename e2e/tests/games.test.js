// The game library in the real program against the local service, with a
// local stand-in for Lichess: a new account links its Lichess name and the
// sync fills the library, games imported by hand appear, the filters narrow
// the list, the grid pages to the end, a PGN is added through the Add Game
// dialog, and a card opens its game in the coach workspace.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { startDisplay } from '../lib/display.js';
import { clickButton, openSession, screenshot, setTheme, startDriver } from '../lib/driver.js';
import { waitFor } from '../lib/env.js';
import { registerReturningUser, serviceApi, serviceUrl } from '../lib/service.js';

const fakeLichessUrl = process.env.VCC_FAKE_LICHESS_URL;
const PLAYER = 'LibraryPlayer';
const HOUR = 3600_000;

// Short legal games, reused with different opponents and dates.
const LINES = [
  ['1-0', '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#'],
  ['0-1', '1. f3 e5 2. g4 Qh4#'],
  ['1/2-1/2', '1. d4 d5 2. c4 e6 3. Nc3 Nf6'],
  ['1-0', '1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6'],
];
const pgn = (id, white, black, result, moves) =>
  `[Event "Rated game"]\n[Site "https://lichess.org/${id}"]\n[White "${white}"]\n[Black "${black}"]\n[Result "${result}"]\n\n${moves} ${result}\n`;
// 43 games: two full pages and a short third.
const LICHESS_GAMES = Array.from({ length: 43 }, (_, i) => {
  const id = `lib${String(i).padStart(5, '0')}`;
  const [result, moves] = LINES[i % LINES.length];
  const [white, black] = i % 2 === 0 ? [PLAYER, `rival${i}`] : [`rival${i}`, PLAYER];
  return { id, createdAt: Date.now() - (i + 1) * 5 * HOUR, clock: { initial: [60, 180, 600, 1800][i % 4], increment: i % 3 }, pgn: pgn(id, white, black, result, moves) };
});

// Lichess as the service sees it: one player, their games and the games' PGN.
function startFakeLichess(base) {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://fake').pathname;
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type });
      res.end(body);
    };
    let match;
    // Two players whose site misbehaves: one answers garbage, the other drops the connection.
    if (path === '/api/user/garbledplayer') return send(200, 'application/json', '<html>not json');
    if (path === '/api/user/vanishedplayer') return req.socket.destroy();
    if ((match = /^\/api\/user\/([^/]+)$/.exec(path)) && match[1].toLowerCase() === PLAYER.toLowerCase()) {
      return send(200, 'application/json', JSON.stringify({ id: PLAYER.toLowerCase(), username: PLAYER }));
    }
    if ((match = /^\/api\/games\/user\/([^/]+)$/.exec(path)) && match[1].toLowerCase() === PLAYER.toLowerCase()) {
      return send(200, 'application/x-ndjson', LICHESS_GAMES.map((game) => JSON.stringify(game)).join('\n') + '\n');
    }
    const game = (match = /^\/game\/export\/([^/]+)$/.exec(path)) && LICHESS_GAMES.find((g) => g.id === match[1]);
    if (game) return send(200, 'application/x-chess-pgn', game.pgn);
    send(404, 'application/json', '{"error":"Not found"}');
  });
  const { port } = new URL(base);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(Number(port), '127.0.0.1', () => resolve(server));
  });
}

const api = serviceApi;

const pageText = (browser) => browser.execute(() => document.body.innerText);
const cardIds = (browser) => browser.execute(() => [...document.querySelectorAll('.game-card')].map((c) => c.getAttribute('data-game-id')));
const cardCount = async (browser) => (await cardIds(browser)).length;
const inLibrary = (browser) => browser.execute(() => Boolean(document.querySelector('.games-page')));
const activeSession = (browser) => browser.execute(() => localStorage.getItem('active_coaching_session_id'));

/** Waits until the coach view shows a session other than `previous`. */
async function waitForCoachView(browser, previous) {
  await waitFor(async () => !(await inLibrary(browser)) && (await activeSession(browser)) && (await activeSession(browser)) !== previous, {
    what: 'the coach view on a new session',
    timeoutMs: 20000,
  });
  return activeSession(browser);
}
const hasSentinel = (browser) => browser.execute(() => Boolean(document.querySelector('.games-sentinel')));

async function waitForText(browser, text, timeoutMs = 15000) {
  await waitFor(async () => (await pageText(browser)).includes(text), { what: `"${text}"`, timeoutMs });
}

/** Scrolls the library to its end until the sentinel is gone, as a user scrolling down would. */
async function scrollToEnd(browser) {
  await waitFor(
    async () => {
      await browser.execute(() => {
        const page = document.querySelector('.games-page');
        page.scrollTop = page.scrollHeight;
      });
      return !(await hasSentinel(browser)) && !(await browser.execute(() => document.body.innerText.includes('Loading…')));
    },
    { what: 'the end of the library', timeoutMs: 30000, intervalMs: 300 },
  );
}

/** Puts a long text into an input or text area at once, as a paste would, instead of key by key. */
const setInputText = (browser, selector, text) =>
  browser.execute(
    (selector, text) => {
      const element = document.querySelector(selector);
      element.focus();
      const prototype = element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, text);
      element.dispatchEvent(new Event('input', { bubbles: true }));
    },
    selector,
    text,
  );

async function openLibrary(browser) {
  if (!(await inLibrary(browser))) await browser.$('button=Game Review').click();
  await waitFor(() => browser.$('h1=Your games').isExisting(), { what: 'the library' });
}

describe('game library', { skip: (!serviceUrl || !fakeLichessUrl) && 'no local coaching service or Lichess stand-in' }, () => {
  let screen;
  let driver;
  let browser;
  let lichess;
  let token;

  before(async () => {
    lichess = await startFakeLichess(fakeLichessUrl);
    token = await registerReturningUser('games');

    screen = await startDisplay({ width: 1600, height: 1000 });
    driver = await startDriver(screen);
    browser = await openSession(driver, { link: `orvalis://auth?token=${encodeURIComponent(token)}` });
    await browser.setWindowRect(null, null, 1280, 860);
    await waitFor(() => browser.execute(() => Boolean(document.querySelector('nav'))), { what: 'the signed-in layout', timeoutMs: 15000 });
  });

  after(async () => {
    await browser?.deleteSession().catch(() => {});
    await driver?.stop();
    await screen?.stop();
    await new Promise((resolve) => (lichess ? lichess.close(resolve) : resolve()));
  });

  test('a new account sees the first-run empty state, and names that cannot be linked are refused', async () => {
    await openLibrary(browser);
    await waitForText(browser, "Let's bring in your games");
    assert.equal(await cardCount(browser), 0);
    await screenshot(browser, 'games-empty-dark.png');

    await clickButton(browser, 'Link an account');
    await waitForText(browser, 'Link a chess account');
    const input = browser.$('input[placeholder="lichess username"]');
    const errorLine = () => browser.execute(() => document.querySelector('.link-dialog .accounts-error')?.textContent ?? '');
    for (const [name, message] of [
      ['has spaces in it', 'is not a valid Lichess username'],
      ['x'.repeat(200), 'at most 100 characters'],
      ['garbledplayer', 'lichess.org sent an answer that could not be read'],
      ['vanishedplayer', 'Could not reach lichess.org'],
    ]) {
      await input.clearValue();
      await setInputText(browser, 'input[placeholder="lichess username"]', name);
      await browser.keys('Enter');
      await waitFor(async () => (await errorLine()).includes(message), { what: `the refusal of ${name.slice(0, 20)}`, timeoutMs: 20000 });
      assert.equal(await input.getValue(), name, 'the typed name is kept');
    }
    assert.deepEqual((await api('/auth/me', { token })).lichess_usernames ?? [], [], 'nothing was linked');
  });

  test('linking the Lichess account syncs its games into the library', async () => {
    const input = browser.$('input[placeholder="lichess username"]');
    await input.clearValue();
    await input.setValue(PLAYER.toLowerCase());
    await browser.keys('Enter');
    await waitFor(async () => (await input.getValue()) === '', { what: 'the linked input emptied', timeoutMs: 15000 });
    assert.equal((await api('/auth/me', { token })).lichess_usernames.join(), PLAYER, 'the name is stored as Lichess spells it');

    // Linking it again, in other letters, is refused without a change.
    await input.setValue(PLAYER.toUpperCase());
    await browser.keys('Enter');
    await waitForText(browser, 'Already linked');
    await clickButton(browser, 'Done');

    await waitFor(async () => (await cardCount(browser)) >= 20, { what: 'the first page of synced games', timeoutMs: 30000 });
    await waitForText(browser, `↻ ${PLAYER} · lichess`);
    // The next page may already be on its way (its sentinel can be in view at once): the count
    // follows the cards shown.
    await waitFor(async () => (await pageText(browser)).includes(`${await cardCount(browser)} games ready to review`), {
      what: 'the count of the games shown',
    });
    // Newest first: the sync's games in the order they were played.
    const first = await api('/games?limit=1', { token });
    assert.equal((await cardIds(browser))[0], first[0].id);
    // A thumbnail's picture: squares of both colours and the pieces' black and white glyphs.
    const drawn = () =>
      browser.execute(() =>
        [...document.querySelectorAll('.game-card .board-thumbnail[data-fen]')].map((thumb) => {
          const canvas = thumb.querySelector('canvas.board-thumbnail__board');
          if (!canvas) return false;
          const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          const colours = new Set();
          for (let i = 0; i < pixels.length; i += 4) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
          return colours.has(0x111111) && colours.has(0xffffff) && colours.size > 4;
        }),
      );
    await waitFor(async () => (await drawn()).some(Boolean), { what: 'a thumbnail drawn', timeoutMs: 15000 });
    // Every thumbnail that has its position shows its pieces.
    await waitFor(async () => (await drawn()).every(Boolean), { what: 'every thumbnail with a position drawn', timeoutMs: 15000 });
    await screenshot(browser, 'games-library-dark.png');
  });

  test('the grid pages to the end of the library as it scrolls', async () => {
    await scrollToEnd(browser);
    assert.equal(await cardCount(browser), 43);
    assert.equal(new Set(await cardIds(browser)).size, 43, 'no game twice');
    await browser.execute(() => (document.querySelector('.games-page').scrollTop = 0));
  });

  test('games imported by hand appear after a refresh, and the filters narrow the list', async () => {
    await api('/games/import', { token, method: 'POST', body: { pgn: pgn('x', 'Alice', 'Bob', '1-0', '1. e4 e5 2. Nf3') } });
    await api('/games/import', { token, method: 'POST', body: { fen: '8/8/8/8/8/4k3/8/4K2R w K - 0 1' } });
    await browser.$('button[title="Refresh"]').click();
    await waitFor(async () => (await cardCount(browser)) === 20, { what: 'the refreshed first page', timeoutMs: 15000 });

    await browser.$('select[aria-label="Platform"]').selectByVisibleText('Manual');
    await waitFor(async () => (await cardCount(browser)) === 2, { what: 'the two manual games', timeoutMs: 15000 });
    assert.ok((await pageText(browser)).includes('↓ Import'));

    await clickButton(browser, 'Reviewed');
    await waitForText(browser, 'No games match these filters');
    await screenshot(browser, 'games-no-match-dark.png');
    await clickButton(browser, 'Clear filters');
    await waitFor(async () => (await cardCount(browser)) === 20, { what: 'the unfiltered list', timeoutMs: 15000 });
    assert.equal(await browser.$('select[aria-label="Platform"]').getValue(), 'all');
  });

  test('the Add Game dialog refuses bad input, keeps it, and imports a PGN into a new session', async () => {
    await clickButton(browser, '+ Add Game');
    await waitFor(() => browser.$('[role="dialog"][aria-label="Add Game"]').isExisting(), { what: 'the Add Game dialog' });
    const address = browser.$('input[placeholder="https://lichess.org/aBcD1234"]');
    await address.setValue('https://example.com/some/game');
    await browser.keys('Enter');
    await waitForText(browser, 'This is not the address of a game on Lichess, Chess.com or Chessgames.com');
    assert.equal(await address.getValue(), 'https://example.com/some/game');

    await clickButton(browser, 'PGN / FEN');
    const pgnArea = browser.$('#add-game-pgn');
    const pgnError = () => browser.execute(() => document.querySelector('#add-game-pgn ~ .add-game__error')?.textContent ?? '');
    // A megabyte of moves is refused without losing it.
    const huge = '1. e4 e5 2. Nf3 Nc6 '.repeat(60_000);
    await setInputText(browser, '#add-game-pgn', huge);
    await clickButton(browser, 'Import PGN');
    await waitFor(async () => (await pgnError()).includes('larger than'), { what: 'the refusal of a huge PGN', timeoutMs: 20000 });
    assert.equal((await pgnArea.getValue()).length, huge.length, 'the huge PGN is kept');
    await pgnArea.clearValue();
    await pgnArea.setValue('1. e5 e4 *');
    await clickButton(browser, 'Import PGN');
    await waitFor(async () => /illegal/i.test(await pgnError()), { what: 'the refusal', timeoutMs: 15000 });
    assert.equal(await pgnArea.getValue(), '1. e5 e4 *', 'the refused PGN is kept');
    await browser.$('#add-game-fen').setValue('not a fen');
    await clickButton(browser, 'Import FEN');
    await waitFor(() => browser.execute(() => document.querySelectorAll('.add-game__error').length === 2), { what: 'the FEN refusal', timeoutMs: 15000 });
    await screenshot(browser, 'games-add-dialog-dark.png');

    const before = await api('/games?limit=200', { token });
    await pgnArea.clearValue();
    await pgnArea.setValue('[White "Carol"]\n[Black "Dave"]\n\n1. d4 Nf6 2. c4 e6 *');
    await clickButton(browser, 'Import PGN');
    assert.ok(await waitForCoachView(browser, null), 'a session is open');
    const after = await api('/games?limit=200', { token });
    assert.equal(after.length, before.length + 1, 'the PGN is in the library once');
    assert.ok(after.some((g) => g.white_player === 'Carol' && g.has_session));
  });

  test('the library marks the active game and a card opens its game in the coach view', async () => {
    await openLibrary(browser);
    await waitForText(browser, 'Active session: Carol vs Dave');
    await waitFor(async () => (await cardCount(browser)) > 0, { what: 'the cards' });
    const firstCard = await browser.execute(() => document.querySelector('.game-card').innerText);
    assert.match(firstCard, /Active/i);
    assert.ok((await pageText(browser)).includes('→ Resume coaching'));
    await screenshot(browser, 'games-active-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'games-active-light.png');
    await setTheme(browser, 'dark');

    const game = LICHESS_GAMES[0];
    const stored = (await api('/games?source=lichess&limit=200', { token })).find((g) => g.external_game_id === game.id);
    const previous = await activeSession(browser);
    await browser.$(`[data-game-id="${stored.id}"]`).click();
    const sessionId = await waitForCoachView(browser, previous);
    const session = await api(`/coaching-sessions/${sessionId}`, { token });
    assert.equal(session.game_id, stored.id);
    assert.ok(session.root_pgn.includes('Qxf7#'), 'the session holds the game\'s moves');

    await openLibrary(browser);
    await waitForText(browser, `Active session: ${PLAYER} vs rival0`);
    assert.equal((await cardIds(browser))[0], stored.id, 'the active game leads the grid');
  });

  test('"Back" from the coach view finds the library at the height it was left, its pages still loaded', async () => {
    await scrollToEnd(browser);
    const loaded = await cardCount(browser);
    await browser.execute(() => {
      const page = document.querySelector('.games-page');
      page.scrollTop = Math.round(page.scrollHeight / 3);
    });
    const previous = await activeSession(browser);
    // A card in view, not the active one, opens its game; clicked from the page, so that the
    // driver does not scroll it into view first.
    const scrollTop = await browser.execute(() => {
      const page = document.querySelector('.games-page');
      const area = page.getBoundingClientRect();
      const card = [...document.querySelectorAll('.game-card')].find((c) => {
        const box = c.getBoundingClientRect();
        return box.top > area.top + 80 && box.bottom < area.bottom && !/Active/i.test(c.innerText);
      });
      card.click();
      return page.scrollTop;
    });
    assert.ok(scrollTop > 0, 'the library is scrolled');
    await waitForCoachView(browser, previous);

    await browser.$('button[title="Back to your game library"]').click();
    await waitFor(() => inLibrary(browser), { what: 'the library' });
    assert.equal(await cardCount(browser), loaded, 'the pages loaded before are still shown');
    assert.equal(await browser.execute(() => document.querySelector('.games-page').scrollTop), scrollTop);
  });
});
