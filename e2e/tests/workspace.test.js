// The coach workspace in the real program against the local service: a game
// with side lines opened by an app link, moves played by dragging and
// stepped through with the buttons and the move list, a side line deleted
// from the move list's menu, the board flipped, the session resumed after a
// restart, and the three layouts across the width thresholds.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchApp } from '../lib/app.js';
import { startDisplay } from '../lib/display.js';
import { nextFrames, openSession, screenshot, startDriver } from '../lib/driver.js';
import { sleep, waitFor } from '../lib/env.js';
import { stop } from '../lib/processes.js';
import { registerReturningUser, serviceApi, serviceUrl } from '../lib/service.js';

let screen;
const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const GAME_PGN = [
  '[Event "Workspace check"]',
  '[White "Alice"]',
  '[Black "Bob"]',
  '[Result "1-0"]',
  '',
  '1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 Nc6 (2... d6 3. d4) 3. Bb5 a6 4. Ba4 Nf6 1-0',
].join('\n');

const api = serviceApi;

// The pieces on the board as the page draws them, rank 8 to 1, "." for empty squares.
const drawnPosition = (browser) =>
  browser.execute(() => {
    const board = document.querySelector('.main-board .board-view');
    const ranks = [];
    for (let rank = 8; rank >= 1; rank--) {
      let row = '';
      for (const file of 'abcdefgh') {
        const piece = board?.querySelector(`[data-square="${file}${rank}"] [data-piece]`)?.getAttribute('data-piece');
        row += piece ? (piece[0] === 'w' ? piece[1].toUpperCase() : piece[1].toLowerCase()) : '.';
      }
      ranks.push(row);
    }
    return ranks.join('/');
  });

const moveLabel = (browser) =>
  browser.execute(() => document.querySelector('.main-board [data-testid="board-move-label"]')?.textContent ?? null);
const moveTexts = (browser) =>
  browser.execute(() => [...document.querySelectorAll('.board-column__moves .move-list-move')].map((m) => m.textContent));

// The move list's first move reading `san`.
async function moveCell(browser, san) {
  const ref = await browser.execute(
    (san) => [...document.querySelectorAll('.board-column__moves .move-list-move')].find((m) => m.textContent.trim() === san) ?? null,
    san,
  );
  assert.ok(ref, `the move list shows ${san}`);
  return browser.$(ref);
}
const layoutOf = (browser) => browser.execute(() => document.querySelector('.coach-workspace__area')?.getAttribute('data-layout') ?? null);
const pressTab = (browser, name) =>
  browser.execute((name) => [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === name).click(), name);
const tabNames = (browser) => browser.execute(() => [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent));

// Unfolds every side line of the board column's move list.
async function expandVariations(browser) {
  // The list is drawn once the game's text has been read, after the board's first look.
  await waitFor(async () => (await moveTexts(browser)).length > 0, { what: 'the move list' });
  await browser.execute(() => {
    for (const toggle of document.querySelectorAll('.board-column__moves button[title="Expand variation"]')) toggle.click();
  });
  await nextFrames(browser);
}

// The centre of a square of the main board, in window coordinates.
const squareCentre = (browser, square) =>
  browser.execute((square) => {
    const rect = document.querySelector(`.main-board [data-square="${square}"]`).getBoundingClientRect();
    return [Math.round(rect.left + rect.width / 2), Math.round(rect.top + rect.height / 2)];
  }, square);

// Drags a piece with WebDriver pointer actions: press on the origin square, move across
// the board in a few steps and release over the target square.
async function dragPiece(browser, from, to) {
  const [x0, y0] = await squareCentre(browser, from);
  const [x1, y1] = await squareCentre(browser, to);
  const pointer = browser.action('pointer', { parameters: { pointerType: 'mouse' } }).move({ x: x0, y: y0, origin: 'viewport' }).down({ button: 0 });
  const steps = 5;
  for (let step = 1; step <= steps; step++) {
    pointer.pause(20).move({ x: Math.round(x0 + ((x1 - x0) * step) / steps), y: Math.round(y0 + ((y1 - y0) * step) / steps), origin: 'viewport' });
  }
  await pointer.pause(20).up({ button: 0 }).perform();
  await nextFrames(browser);
}

// The host keeps the window at least 900 pixels wide, so narrower workspaces
// exist only at a larger page zoom: at zoom 2 a window of 2w pixels gives a
// workspace w CSS pixels wide.
async function showWorkspaceWidth(browser, width, zoom) {
  await browser.execute((zoom) => {
    document.documentElement.style.zoom = String(zoom);
  }, zoom);
  await browser.setWindowRect(null, null, width * zoom, 900);
  const mode = width < 520 ? 'narrow' : width < 800 ? 'medium' : 'wide';
  await waitFor(
    async () => {
      const measured = await browser.execute(() => Math.round(document.querySelector('.coach-workspace__area').getBoundingClientRect().width));
      return measured === width && (await layoutOf(browser)) === mode;
    },
    { what: `a workspace ${width} pixels wide` },
  );
}

describe('coach workspace', { skip: !serviceUrl && 'no local coaching service' }, () => {
  let driver;
  let browser;
  let token;
  let sessionId;

  before(async () => {
    token = await registerReturningUser('workspace');
    const imported = await api('/games/import', { token, method: 'POST', body: { pgn: GAME_PGN } });
    assert.ok(imported.id);

    // Room for a window of 1600 pixels and its decorations.
    screen = await startDisplay({ width: 1800, height: 1100 });
    driver = await startDriver(screen);
    browser = await openSession(driver, { link: `orvalis://auth?token=${encodeURIComponent(token)}` });
    await waitFor(() => browser.execute(() => Boolean(document.querySelector('nav'))), { what: 'the signed-in layout', timeoutMs: 15000 });
  });

  after(async () => {
    await browser?.deleteSession().catch(() => {});
    await driver?.stop();
    await screen?.stop();
  });

  test('an analyse link opens the game in a new session, in the wide layout', async () => {
    const link = `orvalis://analyze?fen=${encodeURIComponent(START_FEN)}&pgn=${encodeURIComponent(GAME_PGN)}`;
    const second = launchApp(screen, [link]);
    const exit = await Promise.race([second.exited, sleep(10000).then(() => null)]);
    if (!exit) await stop(second);

    await waitFor(() => browser.execute(() => Boolean(document.querySelector('.main-board .board-view [data-square]'))), {
      what: 'the workspace board',
      timeoutMs: 20000,
    });
    sessionId = await browser.execute(() => localStorage.getItem('active_coaching_session_id'));
    assert.ok(sessionId, 'the session is remembered');
    assert.ok(await browser.execute(() => localStorage.getItem('active_session_id')), 'its thread is remembered');

    await browser.setWindowRect(null, null, 1280, 860);
    await waitFor(async () => (await layoutOf(browser)) === 'wide', { what: 'the wide layout' });
    await expandVariations(browser);
    await screenshot(browser, 'workspace-opened.png');
    assert.equal(await drawnPosition(browser), 'rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR');
    const moves = await moveTexts(browser);
    for (const san of ['e4', 'e5', 'c5', 'Nf3', 'd6', 'Nc6', 'd4', 'Bb5', 'Nf6']) assert.ok(moves.some((m) => m.trim() === san), `the move list shows ${san}`);
    const header = await browser.execute(() => document.querySelector('.session-header').innerText);
    assert.match(header, /Back/);

    // Sharing on shows the copy button; off again hides it.
    // The header redraws its buttons when the service answers: click what is there at that moment.
    const clickFresh = (selector) =>
      waitFor(() => browser.$(selector).click().then(() => true, () => false), { what: `a click on ${selector}` });
    // Asked of the page itself: an element handle taken while the header redraws goes stale.
    const copyShown = () => browser.execute(() => document.querySelector('button[title="Copy public link"]') !== null);
    await clickFresh('button[title="Make session shareable"]');
    await waitFor(copyShown, { what: 'the copy button', timeoutMs: 10000 });
    await clickFresh('button[title="Disable sharing"]');
    await waitFor(async () => !(await copyShown()), { what: 'the copy button gone', timeoutMs: 10000 });
  });

  test('a move under the pointer in the list shows its position over the board', async () => {
    await (await moveCell(browser, 'Bb5')).moveTo();
    await browser.$('[data-testid="preview-board"]').waitForExist({ timeout: 5000 });
    await screenshot(browser, 'workspace-preview.png');
    await browser.$('.session-header').moveTo();
    await browser.$('[data-testid="preview-board"]').waitForExist({ timeout: 5000, reverse: true });
  });

  test('the navigation buttons and the move list step through the game', async () => {
    const click = async (title) => browser.$(`.main-board button[title="${title}"]`).click();
    await click('Next move');
    await waitFor(async () => (await drawnPosition(browser)).endsWith('/....P.../......../PPPP.PPP/RNBQKBNR'), { what: 'the position after 1. e4' });
    await click('Last move');
    await waitFor(async () => (await drawnPosition(browser)).startsWith('r.bqkb.r/.ppp.ppp/p.n..n../'), { what: 'the last position of the main line' });
    await click('First move');
    await waitFor(async () => (await drawnPosition(browser)) === 'rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR', {
      what: 'the start position',
    });

    // A click on a side-line move shows its position.
    await (await moveCell(browser, 'c5')).click();
    await waitFor(async () => (await drawnPosition(browser)).startsWith('rnbqkbnr/pp.ppppp/......../..p...../....P.../'), {
      what: 'the position after 1... c5',
    });
    assert.ok(await browser.execute(() => document.querySelector('.board-column__moves .move-list-move.active')?.textContent.includes('c5')));
  });

  test('a piece dragged to a legal square plays the move; to an illegal one it snaps back', async () => {
    await browser.$('.main-board button[title="Last move"]').click();
    const before = 'r.bqkb.r/.ppp.ppp/p.n..n../....p.../B...P.../.....N../PPPP.PPP/RNBQK..R';
    await waitFor(async () => (await drawnPosition(browser)) === before, { what: 'the end of the main line' });

    const drag = (from, to) => dragPiece(browser, from, to);

    await drag('b1', 'b4');
    await nextFrames(browser);
    assert.equal(await drawnPosition(browser), before, 'an illegal drop changes nothing');

    await drag('b1', 'c3');
    await screenshot(browser, 'workspace-dragged.png');
    await waitFor(async () => (await moveTexts(browser)).some((m) => m.trim() === 'Nc3'), { what: 'Nc3 in the move list' });
    assert.ok((await drawnPosition(browser)).endsWith('/..N..N../PPPP.PPP/R.BQK..R'));
    assert.match(await moveLabel(browser), /Nc3/);
  });

  test('"Delete variation" in the move list menu removes a side line', async () => {
    await (await moveCell(browser, 'd4')).click({ button: 'right' });
    await browser.$('[role="menuitem"]=Delete variation').click();
    await waitFor(async () => !(await moveTexts(browser)).some((m) => m.trim() === 'd4'), { what: 'the side line 2... d6 3. d4 to go' });
    const moves = await moveTexts(browser);
    assert.ok(moves.some((m) => m.trim() === 'c5'), 'the other side line stays');
  });

  test('flip turns the board and the session remembers it; a restart resumes at the same position', async () => {
    const bottomLeft = () => browser.execute(() => document.querySelector('.main-board [data-square]')?.getAttribute('data-square'));
    assert.equal(await bottomLeft(), 'a8');
    await browser.$('.main-board button[title="Flip board"]').click();
    await waitFor(async () => (await bottomLeft()) === 'h1', { what: 'the flipped board' });

    // A position of the game: the service notes it when the page analyses it.
    await (await moveCell(browser, 'Bb5')).click();
    const shown = await waitFor(async () => {
      const drawn = await drawnPosition(browser);
      return drawn.includes('.B..') ? drawn : null;
    }, { what: 'the position after 3. Bb5' });
    await waitFor(
      async () => {
        const stored = await api(`/coaching-sessions/${sessionId}`, { token });
        return stored.board_orientation === 'black' && (stored.traversed_fens.at(-1) ?? '').startsWith('r1bqkbnr/pppp1ppp/2n5/1B2p3/');
      },
      { what: 'the service to know the side and the position', timeoutMs: 20000 },
    );

    await browser.deleteSession();
    browser = await openSession(driver, { link: `orvalis://analyze?session=${sessionId}` });
    await waitFor(async () => (await browser.execute(() => Boolean(document.querySelector('.main-board [data-square]')))), {
      what: 'the resumed workspace',
      timeoutMs: 20000,
    });
    await waitFor(async () => (await drawnPosition(browser)) === shown, { what: 'the same position after the restart' });
    // The cursor is on that position too: the label and the move list name its move, not the start.
    await waitFor(
      () => browser.execute(() => document.querySelector('.main-board [data-testid="board-move-label"]')?.textContent === '3. Bb5'),
      { what: 'the move label on 3. Bb5 after the restart' },
    );
    assert.equal(await browser.execute(() => document.querySelector('.move-list-move.active')?.textContent), 'Bb5');
    assert.equal(await bottomLeft(), 'h1', 'still seen from Black');
    assert.equal(await browser.execute(() => localStorage.getItem('active_coaching_session_id')), sessionId);

    // A link to a session the service does not know changes nothing.
    const stale = launchApp(screen, ['orvalis://analyze?session=no-such-session']);
    const exit = await Promise.race([stale.exited, sleep(10000).then(() => null)]);
    if (!exit) await stop(stale);
    await waitFor(
      () => browser.execute(() => performance.getEntriesByType('resource').some((entry) => entry.name.includes('no-such-session'))),
      { what: 'the page to ask for the unknown session' },
    );
    await nextFrames(browser);
    assert.equal(await drawnPosition(browser), shown);
    assert.equal(await browser.execute(() => localStorage.getItem('active_coaching_session_id')), sessionId);
  });

  test('the layout follows the workspace width across 520 and 800 pixels, in both themes', async () => {
    const theme = () => browser.execute(() => document.documentElement.getAttribute('data-theme'));
    const cases = [
      [519, 2, 'narrow', ['Coach', 'Analysis', 'Board']],
      [520, 2, 'medium', ['Coach', 'Analysis']],
      [799, 2, 'medium', ['Coach', 'Analysis']],
      [800, 2, 'wide', ['Game', 'Position']],
    ];
    for (const [width, zoom, mode, tabs] of cases) {
      await showWorkspaceWidth(browser, width, zoom);
      await waitFor(async () => (await layoutOf(browser)) === mode, { what: `the ${mode} layout at ${width}` });
      assert.deepEqual(await tabNames(browser), tabs, `tabs at ${width}`);
    }

    for (const name of ['dark', 'light']) {
      if ((await theme()) !== name) {
        await browser.$('button[aria-label="Toggle theme"]').click();
        await waitFor(async () => (await theme()) === name, { what: `the ${name} theme` });
      }
      await showWorkspaceWidth(browser, 480, 2);
      // WebDriver's hit test does not follow a zoomed page: the tabs are pressed from the page.
      await pressTab(browser, 'Board');
      await screenshot(browser, `workspace-narrow-${name}.png`);
      await pressTab(browser, 'Coach');
      await showWorkspaceWidth(browser, 650, 2);
      await screenshot(browser, `workspace-medium-${name}.png`);
      await showWorkspaceWidth(browser, 1280, 1);
      await screenshot(browser, `workspace-wide-${name}.png`);
    }
  });
});
