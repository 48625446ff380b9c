// Analysis in the real program against the local service and its engine: a
// game opened by an app link fills the evaluation bar, the candidate moves and
// the game summary; a candidate under the pointer is drawn as an arrow; a
// position seen before shows its analysis at once; with Black to move the best
// candidate has the longest bar; a key position clicked moves the board there.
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

  // The evaluation caption and the candidate rows (move and bar width) as drawn now.
  const panels = () =>
    browser.execute(() => ({
      caption: document.querySelector('.board-column__eval .eval-bar__caption')?.textContent ?? null,
      stale: document.querySelector('.board-column__eval .eval-bar--stale') !== null,
      candidates: [...document.querySelectorAll('.candidate-row:not(.candidate-row--extra)')].map((row) => [
        row.querySelector('.candidate-row__san')?.textContent,
        Number.parseFloat(row.querySelector('.candidate-row__bar')?.style.width ?? 'NaN'),
      ]),
      movesTop: document.querySelector('.board-column__moves')?.getBoundingClientRect().top ?? null,
    }));
  const step = async (title) => {
    await (await browser.$(`.main-board button[title="${title}"]`)).click();
    await nextFrames(browser);
  };
  const analysed = async (what) =>
    waitFor(
      async () => {
        const now = await panels();
        return !now.stale && EVAL_CAPTION.test(now.caption ?? '') && now.candidates.length > 0 ? now : null;
      },
      { timeoutMs: 60000, what },
    );

  test('stepping forward and back shows the position seen before at once, and the move list stays put', async () => {
    await sideTab('Position');
    await analysed('the first position analysed');
    // What is drawn when the board leaves: the position's kept results.
    const first = await panels();
    await step('Next move');
    // The bar keeps its place (dimmed, or already the new evaluation): the list under it does not move.
    const between = await panels();
    assert.ok(between.caption !== null, 'an evaluation bar while the next evaluation is on its way');
    assert.equal(between.movesTop, first.movesTop, 'the move list stays where it was');
    await analysed('the next position analysed');
    await step('Previous move');
    const back = await panels();
    assert.equal(back.stale, false, 'the evaluation of the position seen before, not a dimmed one');
    assert.equal(back.caption, first.caption);
    assert.deepEqual(
      back.candidates.map(([san]) => san),
      first.candidates.map(([san]) => san),
    );
    assert.equal(back.movesTop, first.movesTop);
  });

  test('with Black to move, the best move has the longest candidate bar', async () => {
    await sideTab('Position');
    // After 5. Nxe5 Black is to move and better (the queen can be taken, or the knight).
    const found = await browser.execute(() => {
      const cells = [...document.querySelectorAll('.board-column__moves .move-list-move')];
      const cell = cells.find((c) => c.textContent.trim() === 'Nxe5');
      cell?.setAttribute('data-e2e-move', 'Nxe5');
      return Boolean(cell);
    });
    assert.ok(found, 'the move Nxe5 in the move list');
    await (await browser.$('[data-e2e-move="Nxe5"]')).click();
    await waitFor(async () => (await text('.side-to-move')).includes('Black to move'), { what: 'Black to move' });
    const { candidates } = await analysed('the candidates with Black to move');
    await shoot('analysis-black-to-move.png');
    assert.ok(candidates.length >= 2, JSON.stringify(candidates));
    const widths = candidates.map(([, width]) => width);
    assert.equal(widths[0], 100, `the best move's bar is full: ${JSON.stringify(candidates)}`);
    assert.ok(widths.every((w) => w <= widths[0]), `no bar longer than the best move's: ${JSON.stringify(candidates)}`);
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
