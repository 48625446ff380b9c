// Keyboard, clipboard and files in the real program against the local service: Escape
// closes the Add Game dialog and gives the focus back, the board's Copy menu opens and
// closes on Escape (the page may not read the clipboard back here), and "Export PGN…"
// writes the whole tree to a file (the save dialog is answered by VCC_AUTOMATION_SAVE_PATH),
// which the service reads and the program imports back with the same tree.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { clickButton, screenshot, setTheme } from '../lib/driver.js';
import { waitFor } from '../lib/env.js';
import { serviceApi, serviceUrl, startSignedIn } from '../lib/service.js';

const GAME = '[Event "Files"]\n[White "Erin"]\n[Black "Finn"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3 Nc6 3. Bb5 *';

const dialogShown = (browser) => browser.execute(() => document.querySelector('[role="dialog"][aria-label="Add Game"]') !== null);
// The moves the list shows: the main line, with side lines folded until entered.
const moves = (browser) => browser.execute(() => [...document.querySelectorAll('.board-column__moves .move-list-move')].map((m) => m.textContent.trim()));
const MAIN_LINE = ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5'];
const inWorkspace = (browser) => browser.execute(() => document.querySelector('.board-column__moves .move-list-move') !== null);

/** Imports `pgn` through the Add Game dialog and waits for its move list in the workspace. */
async function importThroughDialog(browser, pgn) {
  if (!(await browser.execute(() => Boolean(document.querySelector('.games-page'))))) await browser.$('button=Game Review').click();
  await waitFor(() => browser.$('h1=Your games').isExisting(), { what: 'the library' });
  await clickButton(browser, '+ Add Game');
  await clickButton(browser, 'PGN / FEN');
  await browser.execute((text) => {
    const area = document.querySelector('#add-game-pgn');
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, text);
    area.dispatchEvent(new Event('input', { bubbles: true }));
  }, pgn);
  await clickButton(browser, 'Import PGN');
  await waitFor(() => inWorkspace(browser), { what: 'the workspace with the imported game', timeoutMs: 20000 });
}

describe('keyboard, clipboard and files', { skip: !serviceUrl && 'no local coaching service' }, () => {
  let app;
  let browser;
  let token;
  const folder = mkdtempSync(join(tmpdir(), 'vcc-e2e-export-'));
  const savePath = join(folder, 'exported.pgn');

  before(async () => {
    // The program inherits the driver's environment, made from this one.
    process.env.VCC_AUTOMATION_SAVE_PATH = savePath;
    ({ app, token } = await startSignedIn('files'));
    browser = app.browser;
    await waitFor(() => browser.$('h1=Your games').isExisting(), { what: 'the library', timeoutMs: 20000 });
  });

  after(async () => {
    delete process.env.VCC_AUTOMATION_SAVE_PATH;
    await app?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  test('Escape closes the Add Game dialog and the focus goes back to its button', async () => {
    const opener = await browser.$('button=+ Add Game');
    await opener.click();
    await waitFor(() => dialogShown(browser), { what: 'the Add Game dialog' });
    assert.equal(await browser.execute(() => document.activeElement?.getAttribute('placeholder')), 'https://lichess.org/aBcD1234');
    await browser.keys('Tab');
    assert.ok(await browser.execute(() => document.querySelector('[role="dialog"]').contains(document.activeElement)));
    await screenshot(browser, 'files-add-game-focus-dark.png');
    await browser.keys('Escape');
    await waitFor(async () => !(await dialogShown(browser)), { what: 'the dialog closed by Escape' });
    assert.equal(await browser.execute(() => document.activeElement?.textContent.trim()), '+ Add Game');
  });

  test('the Copy menu opens and closes on Escape, "Export PGN…" saves the tree, which imports back the same', async () => {
    await importThroughDialog(browser, GAME);
    assert.deepEqual(await moves(browser), MAIN_LINE);
    await clickButton(browser, 'Copy ▾');
    await waitFor(() => browser.execute(() => document.querySelector('.file-actions__menu') !== null), { what: 'the Copy menu' });
    await screenshot(browser, 'files-copy-menu-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'files-copy-menu-light.png');
    await setTheme(browser, 'dark');
    await browser.keys('Escape');
    await waitFor(() => browser.execute(() => document.querySelector('.file-actions__menu') === null), { what: 'the menu closed by Escape' });

    await clickButton(browser, 'Export PGN…');
    await waitFor(() => existsSync(savePath), { what: 'the exported file', timeoutMs: 15000 });
    const exported = readFileSync(savePath, 'utf8');
    assert.match(exported, /\[White "Erin"\]/);
    assert.match(exported, /1\. e4 e5 \(1\.\.\. c5 2\. Nf3 \(2\. c3 d5\) 2\.\.\. d6\) 2\. Nf3 Nc6 3\. Bb5 \*/);

    // The service reads it as a game with the same main line.
    const check = await serviceApi('/coaching-sessions/validate', { token, method: 'POST', body: { pgn: exported } });
    assert.equal(check.valid, true, JSON.stringify(check));
    // The program imports it back with the same tree: exported again, it reads the same.
    await importThroughDialog(browser, exported);
    assert.deepEqual(await moves(browser), MAIN_LINE);
    rmSync(savePath);
    await clickButton(browser, 'Export PGN…');
    await waitFor(() => existsSync(savePath), { what: 'the file exported again', timeoutMs: 15000 });
    assert.equal(readFileSync(savePath, 'utf8'), exported);
  });
});
