// Analysis in the real program against the local service and its engine: a
// game opened by an app link fills the evaluation bar, the candidate moves and
// the game summary; a candidate under the pointer is drawn as an arrow; a key
// position clicked moves the board there.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchApp } from '../lib/app.js';
import { nextFrames } from '../lib/driver.js';
import { artifactPath, sleep, waitFor } from '../lib/env.js';
import { stop } from '../lib/processes.js';
import { serviceUrl, startSignedIn } from '../lib/service.js';


// A short game with a blunder the engine finds quickly (Légal's mate).
const PGN = '[White "Legal"]\n[Black "Saint Brie"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 d6 3. Bc4 Bg4 4. Nc3 g6 5. Nxe5 Bxd1 6. Bxf7+ Ke7 7. Nd5# 1-0';
const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const ANALYZE_LINK = `orvalis://analyze?fen=${encodeURIComponent(START_FEN)}&pgn=${encodeURIComponent(PGN)}`;
const EVAL_CAPTION = /advantage|edge|Equal position|forced mate/;

describe('analysis panels', { skip: !serviceUrl && 'needs the local service' }, () => {
  let app;
  let browser;

  before(async () => {
    ({ app } = await startSignedIn('analysis'));
    ({ browser } = app);
    // The game arrives as a user would send it: a second start with the link.
    const second = launchApp(app.screen, [ANALYZE_LINK]);
    const exit = await Promise.race([second.exited, sleep(10000).then(() => null)]);
    if (!exit) await stop(second);
  });

  after(async () => {
    await app?.stop();
  });

  const text = (selector) => browser.execute((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), selector);
  // The wide layout's analysis column starts narrow, so it shows one panel at a time.
  const sideTab = async (label) => {
    let tab;
    for (const candidate of await browser.$$('.analysis-side-panel [role="tab"]')) {
      if ((await candidate.getProperty('textContent')) === label) tab = candidate;
    }
    assert.ok(tab, `a "${label}" tab`);
    await tab.click();
    await waitFor(async () => (await tab.getAttribute('aria-selected')) === 'true', { what: `the ${label} tab` });
  };
  const shoot = async (name) => {
    await nextFrames(browser);
    await browser.saveScreenshot(artifactPath(name));
  };

  test('the evaluation, the candidates and the game summary fill in', async () => {
    await waitFor(async () => (await text('.eval-bar__caption')).some((c) => EVAL_CAPTION.test(c)), {
      timeoutMs: 60000,
      what: 'an evaluation caption',
    });
    await sideTab('Position');
    await waitFor(async () => (await text('.candidate-row__san')).length > 0, { timeoutMs: 30000, what: 'candidate moves' });
    const positionTitles = await text('.analysis-card__title');
    assert.ok(positionTitles.includes('Position Overview') && positionTitles.includes('Candidate Moves'), positionTitles.join(', '));
    // A continuation is written in SAN with move numbers from the position after the candidate.
    assert.ok((await text('.candidate-row__continuation')).some((c) => /^1\.\.\. \S+/.test(c)), 'a continuation');
    await shoot('analysis-position-dark.png');
    await sideTab('Game');
    await waitFor(async () => (await text('.analysis-card__title')).includes('Key Positions'), {
      timeoutMs: 120000,
      what: 'the key positions',
    });
    const titles = await text('.analysis-card__title');
    assert.ok(titles.includes('Game'), titles.join(', '));
    assert.deepEqual(await text('.game-errors td:first-child'), ['Blunders', 'Mistakes', 'Inaccuracies']);
    assert.equal((await browser.$$('[data-testid="eval-graph"]')).length > 0, true, 'an evaluation graph');
    await shoot('analysis-dark.png');
  });

  test('a candidate under the pointer is drawn as an arrow on the board', async () => {
    const arrows = () => browser.execute(() => document.querySelectorAll('.main-board svg line[marker-end]').length);
    await sideTab('Position');
    const before = await arrows();
    const row = await browser.$('.candidate-row');
    await row.moveTo();
    await waitFor(async () => (await arrows()) > before, { what: 'the hover arrow' });
    await shoot('analysis-hover-arrow.png');
    // Away from the row, the arrow goes.
    await (await browser.$('.analysis-card__title')).moveTo();
    await waitFor(async () => (await arrows()) === before, { what: 'the arrow removed' });
  });

  test('clicking a key position moves the board after that move', async () => {
    // Each entry's moved piece stands on its target square after the move; an entry whose
    // square does not show that piece yet proves that the board moved.
    const moveOf = async (entry) => {
      const label = await entry.$('.key-position__move').getText();
      const san = label.replace(/^[♙♟]\s*/, '');
      const target = /([a-h][1-8])(?!.*[a-h][1-8])/.exec(san)?.[1];
      const piece = `${label.startsWith('♟') ? 'b' : 'w'}${/^[NBRQK]/.exec(san)?.[0] ?? 'P'}`;
      return { san, target, piece };
    };
    const pieceOn = ({ target, piece }) =>
      browser.execute(
        (sq, pc) => [...document.querySelectorAll(`[data-square="${sq}"] [data-piece="${pc}"]`)].some((e) => !e.closest('.main-board__preview')),
        target,
        piece,
      );
    await sideTab('Game');
    let entry;
    let move;
    for (const candidate of await browser.$$('.key-position__row')) {
      const described = await moveOf(candidate);
      if (described.target && !(await pieceOn(described))) {
        entry = candidate;
        move = described;
        break;
      }
    }
    assert.ok(entry, 'a key position whose move is not on the board yet');
    await entry.click();
    await waitFor(() => pieceOn(move), { what: `${move.piece} on ${move.target} after ${move.san}` });
    await entry.$('.key-position__toggle').click();
    await waitFor(async () => (await text('.key-position__summary')).length === 1, { what: 'the key position details' });
    await shoot('analysis-key-position.png');
  });

  test('the light theme draws the same panels', async () => {
    await (await browser.$('button[aria-label="Toggle theme"]')).click();
    await waitFor(() => browser.execute(() => document.documentElement.dataset.theme === 'light'), { what: 'the light theme' });
    // The board has moved to the key position: its evaluation arrives anew.
    await waitFor(async () => (await text('.eval-bar__caption')).some((c) => EVAL_CAPTION.test(c)), {
      timeoutMs: 60000,
      what: 'an evaluation caption',
    });
    await shoot('analysis-light.png');
    await sideTab('Position');
    await waitFor(async () => (await text('.analysis-card__title')).includes('Position Overview'), { what: 'the position overview' });
    await shoot('analysis-position-light.png');
  });
});
