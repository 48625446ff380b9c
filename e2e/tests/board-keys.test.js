// The board by keyboard and the painted last-move ring, in the real program against the
// local service: a game with nested side lines opened by an app link, stepped through with
// real key presses (WebDriver actions), the numbering of a line inside a line in the move
// list and the board's label, `f`, the shortcut list, and the ring painted after a click in
// the move list, read from the screenshot's pixels.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { Key } from 'webdriverio';

import { nextFrames } from '../lib/driver.js';
import { artifactPath, waitFor } from '../lib/env.js';
import { decodePng } from '../lib/png.js';
import { serviceUrl, startSignedIn } from '../lib/service.js';

const PGN =
  '[White "Anna"]\n[Black "Boris"]\n[Result "*"]\n\n' +
  '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 (3... Nf6 4. O-O (4. d3 Bc5) 4... Nxe4) 4. Ba4 Nf6 *';
const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

describe('board keyboard and highlight', { skip: !serviceUrl && 'needs the local service' }, () => {
  let app;
  let browser;

  before(async () => {
    ({ app } = await startSignedIn('board-keys'));
    ({ browser } = app);
    const link = `orvalis://analyze?fen=${encodeURIComponent(START_FEN)}&pgn=${encodeURIComponent(PGN)}`;
    await browser.execute((link) => window.__host.emit('deep-link-analyze', link), link);
    await waitFor(() => browser.execute(() => document.querySelector('.move-list-move') !== null), { what: 'the move list', timeoutMs: 20000 });
    await nextFrames(browser);
  });

  after(async () => {
    await app?.stop();
  });

  const label = () => browser.execute(() => document.querySelector('[data-testid="board-move-label"]')?.textContent);
  const shoot = async (name) => {
    await nextFrames(browser);
    const path = artifactPath(name);
    await browser.saveScreenshot(path);
    return path;
  };
  const tap = (key) => browser.action('key').down(Key[key] ?? key).up(Key[key] ?? key).perform();
  /** Presses a key as a keyboard does (down, then up) and waits for the label it leads to. */
  const press = async (key, expected) => {
    await tap(key);
    await waitFor(async () => (await label()) === expected, { what: `${expected} after ${key}` });
  };

  test('real key presses step through the game and into its side lines', async () => {
    // Clicking the page's background puts the focus where the board's keys apply.
    await browser.execute(() => document.activeElement?.blur());
    await press('ArrowRight', '1. e4');
    await press('End', '4. … Nf6');
    await press('Home', 'start');
    for (const expected of ['1. e4', '1. … e5', '2. Nf3', '2. … Nc6', '3. Bb5']) await press('ArrowRight', expected);
    // A branching point: ↓ chooses the side line, shown in the move list, and → enters it.
    await tap('ArrowDown');
    await waitFor(() => browser.execute(() => document.querySelector('.move-list-move--chosen')?.textContent ?? null), { what: 'the chosen line marked' });
    await press('ArrowRight', '3. … Nf6');
    await press('ArrowRight', '4. O-O');
    await press('ArrowLeft', '3. … Nf6');
    await press('ArrowLeft', '3. Bb5');
    await shoot('board-keys-stepped.png');
  });

  test('a line inside a side line is numbered by its real moves, in the list and the label', async () => {
    // The side line is open since the keys entered it; its inner line stands in parentheses.
    await waitFor(() => browser.execute(() => document.querySelector('.move-list-move[data-node="2"]') !== null), { what: 'the inner line shown' });
    const text = await browser.execute(() => document.querySelector('.move-list-paren')?.textContent.replace(/\s+/g, ' ').trim());
    assert.equal(text, '( 4.d3 Bc5 )');
    await browser.$('.move-list-move[data-node="2"][data-index="0"]').click();
    await waitFor(async () => (await label()) === '4. d3', { what: 'the inner line entered' });
    await browser.$('.move-list-move[data-node="2"][data-index="1"]').click();
    await waitFor(async () => (await label()) === '4. … Bc5', { what: "the inner line's reply" });
    await shoot('board-keys-nested.png');
  });

  test('the last move ring follows a click in the move list', async () => {
    // The pointer stays on the clicked move, as a player's does.
    await browser.$('.move-list-move[data-node="0"][data-index="2"]').click();
    await waitFor(async () => (await label()) === '2. Nf3', { what: 'Nf3 shown' });
    const ringed = await browser.execute(() =>
      [...document.querySelectorAll('.main-board [data-square]')]
        .filter((square) => square.firstElementChild?.style.backgroundImage.includes('yellow'))
        .map((square) => square.getAttribute('data-square')),
    );
    assert.deepEqual(ringed.sort(), ['f3', 'g1']);
    // What the window shows: the ring's yellow just inside the left edge of g1 and f3.
    const edges = await browser.execute(() =>
      ['g1', 'f3'].map((square) => {
        const box = document.querySelector(`.main-board [data-square="${square}"]`).getBoundingClientRect();
        return { square, x: Math.round(box.left + 1), y: Math.round(box.top + box.height / 2), scale: window.devicePixelRatio };
      }),
    );
    const shot = decodePng(readFileSync(await shoot('board-keys-highlight.png')));
    for (const { square, x, y, scale } of edges) {
      const [r, g, b] = shot.pixel(Math.round(x * scale), Math.round(y * scale));
      assert.ok(r > 200 && g > 200 && b < 90, `${square} painted with its ring, found rgb(${r}, ${g}, ${b})`);
    }
  });

  test('f flips the board and ? lists the shortcuts', async () => {
    const corner = () => browser.execute(() => document.querySelector('.main-board [data-square]')?.getAttribute('data-square'));
    await browser.execute(() => document.activeElement?.blur());
    assert.equal(await corner(), 'a8');
    await tap('f');
    await waitFor(async () => (await corner()) === 'h1', { what: 'the board flipped' });
    await tap('?');
    await waitFor(() => browser.execute(() => document.querySelector('[data-testid="keyboard-help"]') !== null), { what: 'the shortcut list' });
    await shoot('board-keys-help-dark.png');
    await browser.$('button[aria-label="Toggle theme"]').click();
    await waitFor(() => browser.execute(() => document.documentElement.getAttribute('data-theme') === 'light'), { what: 'the light theme' });
    await browser.execute(() => document.activeElement?.blur());
    await shoot('board-keys-help-light.png');
    await tap('Escape');
    await waitFor(() => browser.execute(() => document.querySelector('[data-testid="keyboard-help"]') === null), { what: 'the shortcut list closed' });
  });
});
