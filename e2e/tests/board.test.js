// The coach board and its move list in the real program against the local service:
// a game with side lines opened by an app link, stepped through with the buttons and
// the move list, a side line deleted from the context menu, the board flipped.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { nextFrames } from '../lib/driver.js';
import { artifactPath, waitFor } from '../lib/env.js';
import { serviceUrl, startSignedIn } from '../lib/service.js';


const PGN = '[White "Anna"]\n[Black "Boris"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 (2. Nc3 Nf6 (2... Nc6 3. f4) 3. f4) 2... Nc6 3. Bb5 (3. Bc4 Bc5) 3... a6 4. Ba4 Nf6 *';
const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

describe('board and move list', { skip: !serviceUrl && 'needs the local service' }, () => {
  let app;
  let browser;

  before(async () => {
    ({ app } = await startSignedIn('board'));
    ({ browser } = app);
    const link = `orvalis://analyze?fen=${encodeURIComponent(START_FEN)}&pgn=${encodeURIComponent(PGN)}`;
    await browser.execute((link) => window.__host.emit('deep-link-analyze', link), link);
    await waitFor(() => browser.execute(() => document.querySelector('.move-list-move') !== null), { what: 'the move list', timeoutMs: 20000 });
    await nextFrames(browser);
    await browser.saveScreenshot(artifactPath('board-opened.png'));
  });

  after(async () => {
    await app?.stop();
  });

  const label = () => browser.execute(() => document.querySelector('[data-testid="board-move-label"]')?.textContent);
  const active = () => browser.execute(() => document.querySelector('.move-list-move.active')?.textContent ?? null);
  const move = (node, index) => browser.$(`.move-list-move[data-node="${node}"][data-index="${index}"]`);
  const shoot = async (name) => {
    await nextFrames(browser);
    await browser.saveScreenshot(artifactPath(name));
  };

  test('the buttons and the move list step through the game', async () => {
    assert.equal(await label(), 'start');
    await browser.$('button[title="Next move"]').click();
    await waitFor(async () => (await label()) === '1. e4', { what: 'the first move shown' });
    assert.equal(await active(), 'e4');
    await (await move(0, 4)).click();
    await waitFor(async () => (await label()) === '3. Bb5', { what: 'a move clicked in the list' });
    await browser.$('button[title="Last move"]').click();
    await waitFor(async () => (await label()) === '4. … Nf6', { what: 'the last move' });
    await shoot('board-stepped.png');
  });

  test('a side line opens when entered and goes away from the context menu', async () => {
    await browser.$('[data-variation="1"] [title="Expand variation"]').click();
    await waitFor(() => move(1, 0).then((m) => m.isExisting()), { what: 'the side line unfolded' });
    await (await move(1, 0)).click();
    await waitFor(async () => (await label()) === '2. Nc3', { what: 'the side line entered' });
    await shoot('board-variation.png');
    await (await move(1, 1)).click({ button: 'right' });
    const items = await browser.execute(() => [...document.querySelectorAll('[role="menuitem"]')].map((i) => i.textContent));
    assert.deepEqual(items, ['Delete from here', 'Delete variation', 'Make main line']);
    await shoot('board-menu.png');
    await browser.$('button=Delete variation').click();
    await waitFor(async () => !(await (await move(1, 0)).isExisting()), { what: 'the side line removed' });
    assert.equal(await label(), '1. … e5');
  });

  test('the flip button turns the board', async () => {
    const corner = () => browser.execute(() => document.querySelector('.main-board [data-square]')?.getAttribute('data-square'));
    const before = await corner();
    await browser.$('button[title="Flip board"]').click();
    await waitFor(async () => (await corner()) !== before, { what: 'the board flipped' });
    assert.deepEqual([before, await corner()], ['a8', 'h1']);
    await shoot('board-flipped.png');
  });

  test('the light theme', async () => {
    await browser.$('[title="Expand variation"]').click();
    await browser.$('button[aria-label="Toggle theme"]').click();
    await waitFor(() => browser.execute(() => document.documentElement.getAttribute('data-theme') === 'light'), { what: 'the light theme' });
    await shoot('board-light.png');
  });
});
