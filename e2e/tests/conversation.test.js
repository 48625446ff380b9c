// The coach conversation in the real program against the local service: a
// question about an opened game streams its answer in (progress text, growing
// text, the finished answer with its sequence viewer), the viewer steps
// through its line, a suggested follow-up is asked from its menu, the answer
// is rated, and after a restart the reopened session shows the same thread.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startDisplay } from '../lib/display.js';
import { openSession, screenshot, setTheme, startDriver } from '../lib/driver.js';
import { sleep, waitFor } from '../lib/env.js';
import { registerReturningUser, serviceApi, serviceUrl } from '../lib/service.js';

const GAME_PGN = [
  '[Event "Conversation check"]',
  '[White "Carla"]',
  '[Black "Dmitri"]',
  '[Result "*"]',
  '',
  '1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 *',
].join('\n');
const QUESTION = 'What is the best plan for White here?';

const api = serviceApi;

// Waits until the transcript has stopped scrolling (the same position over a few frames' time).
async function transcriptSettled(browser) {
  const position = () => browser.execute(() => document.querySelector('.message-list__scroll')?.scrollTop ?? 0);
  let last = await position();
  await waitFor(
    async () => {
      await sleep(250);
      const now = await position();
      const still = now === last;
      last = now;
      return still;
    },
    { what: 'the transcript to stop scrolling' },
  );
}

const placeholder = (browser) => browser.execute(() => document.querySelector('.chat-input__box')?.getAttribute('placeholder') ?? null);
const answerCards = (browser) =>
  browser.execute(() =>
    [...document.querySelectorAll('.message-list__entry[data-role="assistant"] .answer-card')].map((card) => card.innerText),
  );
const questionTexts = (browser) =>
  browser.execute(() => [...document.querySelectorAll('.message-list__entry[data-role="user"] .question-card__text')].map((q) => q.textContent));
const errorEntries = (browser) => browser.execute(() => [...document.querySelectorAll('.error-entry')].map((e) => e.textContent));

// Pixels between the bottom of the transcript's visible area and the end of its content.
const distanceToEnd = (browser) =>
  browser.execute(() => {
    const area = document.querySelector('.message-list__scroll');
    return area.scrollHeight - area.scrollTop - area.clientHeight;
  });

/** The transcript, left alone, follows the finished answer to its very end. */
async function atTheEnd(browser) {
  await transcriptSettled(browser);
  // The page follows a change of layout at its next redraw, which may come a little later.
  let distance;
  const reached = await waitFor(async () => (distance = await distanceToEnd(browser)) <= 2, { timeoutMs: 3000 }).then(
    () => true,
    () => false,
  );
  assert.ok(reached, `the transcript followed the answer to its end (${distance} px short)`);
}

// Records, from the page, what the transcript shows while an answer arrives:
// the waiting card's texts, whether text was seen growing and with a cursor,
// and the tools line.
function watchAnswer(browser) {
  return browser.execute(() => {
    const seen = { statuses: [], streamedLengths: [], cursor: false, tools: false, skeleton: false };
    const look = () => {
      const status = document.querySelector('[data-testid="thinking-card"] .thinking-status')?.textContent;
      if (status && !seen.statuses.includes(status)) seen.statuses.push(status);
      const streaming = document.querySelector('[data-testid="streaming-answer"]');
      if (streaming) {
        const length = streaming.textContent.length;
        if (seen.streamedLengths.at(-1) !== length) seen.streamedLengths.push(length);
        if (streaming.querySelector('.stream-cursor')) seen.cursor = true;
        if (streaming.querySelector('.thinking-tools')) seen.tools = true;
        if (streaming.querySelector('[aria-label="Sequence loading"]')) seen.skeleton = true;
      }
      if (document.querySelector('.thinking-tools')) seen.tools = true;
    };
    window.__answerWatch = seen;
    window.__answerObserver?.disconnect();
    window.__answerObserver = new MutationObserver(look);
    window.__answerObserver.observe(document.querySelector('.message-list'), { childList: true, subtree: true, characterData: true });
    look();
  });
}
const answerWatch = (browser) =>
  browser.execute(() => {
    window.__answerObserver?.disconnect();
    return window.__answerWatch;
  });

async function ask(browser, text) {
  const box = await browser.$('.chat-input__box');
  await box.click();
  if (text !== null) await box.setValue(text);
  await browser.keys('Enter');
}

/** Waits for the answer to finish: nothing streams and the transcript holds `count` answers. */
async function waitForAnswers(browser, count) {
  await waitFor(
    async () => {
      const errors = await errorEntries(browser);
      assert.deepEqual(errors, [], 'no error entry');
      const streaming = await browser.execute(() => Boolean(document.querySelector('[data-testid="streaming-answer"], [data-testid="thinking-card"]')));
      return !streaming && (await answerCards(browser)).length === count;
    },
    { what: `answer ${count} to finish`, timeoutMs: 60000 },
  );
}

describe('coach conversation', { skip: !serviceUrl && 'no local coaching service' }, () => {
  let screen;
  let driver;
  let browser;
  let token;
  let gameId;

  before(async () => {
    token = await registerReturningUser('conversation');
    gameId = (await api('/games/import', { token, method: 'POST', body: { pgn: GAME_PGN } })).id;

    screen = await startDisplay({ width: 1600, height: 1000 });
    driver = await startDriver(screen);
    browser = await openSession(driver, { link: `orvalis://auth?token=${encodeURIComponent(token)}` });
    await browser.setWindowRect(null, null, 1280, 900);
    await waitFor(() => browser.execute(() => Boolean(document.querySelector('nav'))), { what: 'the signed-in layout', timeoutMs: 15000 });
  });

  after(async () => {
    await browser?.deleteSession().catch(() => {});
    await driver?.stop();
    await screen?.stop();
  });

  test('a game opened from the library shows the conversation column with its question box', async () => {
    await browser.$(`[data-game-id="${gameId}"]`).waitForExist({ timeout: 15000 });
    await browser.$(`[data-game-id="${gameId}"]`).click();
    await browser.$('.coach-column .chat-input__box').waitForExist({ timeout: 20000 });
    await browser.$('.main-board [data-square]').waitForExist({ timeout: 20000 });
    // The opened game's position is analysed first; the box says so meanwhile, then asks for a question.
    await waitFor(async () => (await placeholder(browser)) === 'Ask a question...', { what: 'the question box to be ready', timeoutMs: 90000 });
    assert.deepEqual(await answerCards(browser), [], 'a new thread starts empty');
  });

  test('a question of several lines leaves the conversation filling its column', async () => {
    const box = await browser.$('.chat-input__box');
    await box.click();
    for (const line of ['Which plan', 'fits this', 'pawn structure', 'best?']) {
      await browser.keys(line);
      await browser.keys(['Shift', 'Enter']);
    }
    const sizes = await browser.execute(() => {
      const box = document.querySelector('.chat-input__box');
      const column = document.querySelector('.coach-column');
      return {
        scrolls: box.scrollHeight > box.clientHeight,
        column: Math.round(column.getBoundingClientRect().height),
        place: Math.round(column.parentElement.getBoundingClientRect().height),
      };
    });
    await browser.keys(['Control', 'a']);
    await browser.keys('Backspace');
    await browser.$('.session-header').click();
    assert.ok(sizes.scrolls, 'the text scrolls inside the box');
    assert.equal(sizes.column, sizes.place, 'the conversation still fills its column');
  });

  test('a question streams its answer in and ends with a sequence viewer and the feedback buttons', async () => {
    await watchAnswer(browser);
    await ask(browser, QUESTION);
    await waitForAnswers(browser, 1);
    const watched = await answerWatch(browser);
    await atTheEnd(browser);

    assert.deepEqual(await questionTexts(browser), [QUESTION]);
    assert.ok(
      watched.statuses.some((s) => s === 'Looking at the position…' || s === 'Preparing coaching response…'),
      `the waiting card showed a progress text (${JSON.stringify(watched.statuses)})`,
    );
    // The local coach writes its answer piece by piece (120 ms apart here, so that even a loaded
    // machine draws some frames meanwhile), and the page draws the text that has arrived once per
    // display frame: the text shows before the answer is done.
    assert.ok(watched.streamedLengths.length > 0, "the answer's text showed while it was still arriving");
    assert.ok(watched.cursor, 'a cursor followed the growing text');
    console.log(`# streamed text drawn at ${watched.streamedLengths.length} lengths: ${watched.streamedLengths.join(', ')}; statuses: ${watched.statuses.join(' | ')}`);
    assert.equal(await browser.$('.chat-input__box').getValue(), '', 'the box was emptied');
    assert.equal(await browser.$('.chat-input__box').isEnabled(), true, 'the box is free again');

    const [card] = await answerCards(browser);
    assert.match(card, /^AI Coach/i);
    assert.doesNotMatch(card, /<sequence|<followup|<boardpos|linesJson/, 'no tag shows as text');
    const finished = '.message-list__entry[data-role="assistant"]';
    assert.ok(await browser.$(`${finished} [data-testid="sequence-viewer"]`).isExisting(), 'the answer holds a sequence viewer');
    assert.ok(await browser.$(`${finished} button[title="Helpful"]`).isExisting());
    assert.ok(await browser.$(`${finished} button[title="Not helpful"]`).isExisting());
    await browser.$(finished).scrollIntoView({ block: 'start' });
    await screenshot(browser, 'conversation-answer-dark.png');
  });

  test('the sequence viewer steps through its line', async () => {
    const viewer = '.message-list__entry[data-role="assistant"] [data-testid="sequence-viewer"]';
    const badge = () => browser.$(`${viewer} .sequence-header__badge`).getText();
    const before = await badge();
    assert.match(before, /^\d+ steps$/);
    const steps = Number(before.split(' ')[0]);
    // The hint strip under the viewer's board keeps its height from step 0 to step 1.
    const strip = () =>
      browser.execute((viewer) => {
        const box = document.querySelector(viewer);
        return box.querySelector('.sequence-strip-window').getBoundingClientRect().top - box.getBoundingClientRect().top;
      }, viewer);
    const boardTop = await strip();
    await browser.$(`${viewer} button[aria-label="Next move"]`).click();
    await waitFor(async () => (await badge()) === `1 / ${steps}`, { what: 'step 1 of the line' });
    const san = await browser.$(`${viewer} .sequence-controls__san`).getText();
    assert.match(san, /[a-hKQRBNO]/, `the step shows its move (${san})`);
    assert.equal(await strip(), boardTop, 'the board stays where it was');
    await browser.$(viewer).scrollIntoView({ block: 'center' });
    await screenshot(browser, 'sequence-step-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'sequence-step-light.png');
    await setTheme(browser, 'dark');
    await browser.$(`${viewer} button[aria-label="Previous move"]`).click();
    await waitFor(async () => (await badge()) === before, { what: 'back to the start of the line' });
  });

  test('"Helpful" and "Not helpful" with a note are recorded by the service', async () => {
    const threadId = await browser.execute(() => localStorage.getItem('active_session_id'));
    assert.ok(threadId, 'the thread is remembered');
    const storedRating = async () => (await api(`/chat/sessions/${threadId}/messages`, { token })).find((m) => m.role === 'assistant')?.feedback ?? null;
    const card = '.message-list__entry[data-role="assistant"]';

    await transcriptSettled(browser);
    await browser.$(`${card} button[title="Helpful"]`).click();
    await waitFor(async () => (await storedRating()) === 'up', { what: 'the rating "up" at the service' });
    assert.equal(await browser.$(`${card} button[title="Helpful"]`).getAttribute('aria-pressed'), 'true');

    // A rating changes the transcript, which then glides to its end: click once it is still.
    await transcriptSettled(browser);
    await browser.$(`${card} button[title="Not helpful"]`).click();
    await browser.$('.feedback-popover').waitForExist({ timeout: 5000 });
    assert.match(await browser.$('.feedback-popover').getText(), /What went wrong\?/);
    await browser.$('.feedback-popover textarea').setValue('The plan skips the centre.');
    await screenshot(browser, 'conversation-feedback-dark.png');
    await browser.$('.feedback-popover').$('button=Send').click();
    await browser.$('.feedback-popover').waitForExist({ timeout: 5000, reverse: true });
    await waitFor(async () => (await storedRating()) === 'down', { what: 'the rating "down" at the service' });
    assert.equal(await browser.$(`${card} button[title="Not helpful"]`).getAttribute('aria-pressed'), 'true');
  });

  test('a suggested follow-up goes into the box and is answered in turn', async () => {
    const toggle = '.message-list__entry[data-role="assistant"] button[title="Suggested follow-up questions"]';
    await browser.$(toggle).scrollIntoView({ block: 'center' });
    await transcriptSettled(browser);
    await browser.$(toggle).click();
    await browser.$('.followup-menu__popover .followup-menu__item').waitForExist({ timeout: 5000 });
    const question = (await browser.$('.followup-menu__popover .followup-menu__item').getText()).trim();
    await browser.$('.followup-menu__popover .followup-menu__item').click();
    await waitFor(async () => (await browser.$('.chat-input__box').getValue()) === question, { what: 'the follow-up in the box' });

    await watchAnswer(browser);
    await ask(browser, null);
    await waitForAnswers(browser, 2);
    // The toggle was scrolled into view above the end; sending the question brought the transcript back to following.
    await atTheEnd(browser);
    assert.deepEqual(await questionTexts(browser), [QUESTION, question]);
    const watched = await answerWatch(browser);
    assert.ok(watched.statuses.length > 0, 'the waiting card came first');
  });

  test('a question scrolled past is pinned above the transcript and leads back to itself', async () => {
    const pinned = '.pinned-question';
    await browser.$('.message-list__entry[data-role="assistant"]').scrollIntoView({ block: 'start' });
    // The first question, the last one above the first answer, takes the place of a later one pinned before.
    const first = new RegExp(`${QUESTION.replace(/[?.]/g, '\\$&')}\\s*↑$`);
    await waitFor(async () => (await browser.$(pinned).isExisting()) && first.test(await browser.$(pinned).getText()), {
      what: 'the first question pinned',
      timeoutMs: 5000,
    });
    assert.equal(await browser.$(pinned).getAttribute('title'), 'Click to scroll back to this question');
    // Its board draws its squares once it has measured its place.
    await waitFor(() => browser.$(`${pinned} [data-square]`).isExisting(), { what: 'the pinned question to show its position' });
    await screenshot(browser, 'conversation-pinned-dark.png');
    await browser.$(pinned).click();
    await browser.$(pinned).waitForExist({ timeout: 5000, reverse: true });
  });

  test('the focused question box previews the current position', async () => {
    await browser.$('.chat-input__box').click();
    await browser.$('.position-preview').waitForExist({ timeout: 5000 });
    assert.match(await browser.$('.position-preview').getText(), /Current position[\s\S]*(White|Black) to move/i);
    await screenshot(browser, 'conversation-preview-dark.png');
    await browser.$('.session-header').click();
    await browser.$('.position-preview').waitForExist({ timeout: 5000, reverse: true });
  });

  test('the conversation in both themes', async () => {
    await browser.execute(() => {
      const area = document.querySelector('.message-list__scroll');
      area.scrollTop = area.scrollHeight;
    });
    // At the end of the transcript the follow-up, the last question scrolled past, is pinned.
    const [, followup] = await questionTexts(browser);
    await waitFor(async () => (await browser.$('.pinned-question').isExisting()) && (await browser.$('.pinned-question').getText()).startsWith(followup), {
      what: 'the follow-up pinned',
    });
    await setTheme(browser, 'dark');
    await screenshot(browser, 'conversation-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'conversation-light.png');
    const entries = '.message-list__entry[data-role="assistant"]';
    await browser.$(entries).scrollIntoView({ block: 'start' });
    await screenshot(browser, 'conversation-answer-light.png');
    await setTheme(browser, 'dark');
  });

  test('after a restart the reopened session shows the same thread', async () => {
    const before = await answerCards(browser);
    const questions = await questionTexts(browser);
    const sessionId = await browser.execute(() => localStorage.getItem('active_coaching_session_id'));
    assert.ok(sessionId);
    await browser.deleteSession();
    browser = await openSession(driver, { link: `orvalis://analyze?session=${sessionId}` });
    await browser.$('.coach-column .chat-input__box').waitForExist({ timeout: 20000 });
    await waitFor(async () => (await answerCards(browser)).length === 2, { what: 'the two answers of the thread', timeoutMs: 20000 });
    assert.deepEqual(await questionTexts(browser), questions);
    const after = await answerCards(browser);
    // The answers read the same (the feedback buttons have no text).
    assert.deepEqual(after, before);
    assert.ok(await browser.$('.message-list__entry[data-role="assistant"] [data-testid="sequence-viewer"]').isExisting());
    assert.equal(
      await browser.$('.message-list__entry[data-role="assistant"] button[title="Not helpful"]').getAttribute('aria-pressed'),
      'true',
      'the rating came back with the thread',
    );
  });
});
