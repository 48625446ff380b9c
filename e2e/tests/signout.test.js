// Two accounts on the same program against the local service: the first opens a coaching
// session on its game and signs out; neither a restart nor the second account's sign-in
// brings anything of the first back, and the second account's own question is answered.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startDisplay } from '../lib/display.js';
import { openSession, rootView, screenshot, startDriver } from '../lib/driver.js';
import { waitFor } from '../lib/env.js';
import { serviceApi, serviceUrl } from '../lib/service.js';

const PASSWORD = 'a long enough password';
const pgn = (white, black) => [`[White "${white}"]`, `[Black "${black}"]`, '[Result "*"]', '', '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *'].join('\n');

// An account of a returning user (no first-run wizard) holding one game.
async function accountWithGame(prefix, white, black) {
  const email = `${prefix}-${Date.now()}@example.com`;
  const { access_token: token } = await serviceApi('/auth/register', { method: 'POST', body: { email, password: PASSWORD } });
  await serviceApi('/auth/me', { token, method: 'PUT', body: { show_onboarding_wizard: false } });
  const { id: gameId } = await serviceApi('/games/import', { token, method: 'POST', body: { pgn: pgn(white, black) } });
  return { email, token, gameId };
}

const pageText = (browser) => browser.execute(() => document.body.innerText);
const activeNavItem = (browser) => browser.execute(() => document.querySelector('nav [aria-current="page"]')?.textContent ?? null);
const storedKeys = (browser) =>
  browser.execute(() => Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)])));
const placeholder = (browser) => browser.execute(() => document.querySelector('.chat-input__box')?.getAttribute('placeholder') ?? null);

async function openGame(browser, gameId) {
  const card = `[data-game-id="${gameId}"]`;
  await browser.$(card).waitForExist({ timeout: 15000 });
  await browser.$(card).click();
  await browser.$('.coach-column .chat-input__box').waitForExist({ timeout: 20000 });
  await waitFor(async () => (await placeholder(browser)) === 'Ask a question...', { what: 'the question box to be ready', timeoutMs: 90000 });
}

async function signIn(browser, email) {
  await browser.$('input[placeholder="Email"]').setValue(email);
  await browser.$('input[placeholder="Password"]').setValue(PASSWORD);
  await browser.$('button=Sign in').click();
  await waitFor(() => browser.execute(() => Boolean(document.querySelector('nav'))), { what: 'the signed-in layout', timeoutMs: 15000 });
}

describe('signing out and in as another account', { skip: !serviceUrl && 'no local coaching service' }, () => {
  let screen;
  let driver;
  let browser;
  let first;
  let second;

  before(async () => {
    first = await accountWithGame('first', 'Anna', 'Boris');
    second = await accountWithGame('second', 'Clara', 'Dmitri');
    screen = await startDisplay({ width: 1600, height: 1000 });
    driver = await startDriver(screen);
    browser = await rootView(await openSession(driver));
    await browser.setWindowRect(null, null, 1280, 900);
  });

  after(async () => {
    await browser?.deleteSession().catch(() => {});
    await driver?.stop();
    await screen?.stop();
  });

  test('the first account opens a session on its game, shares it and signs out from Settings', async () => {
    await signIn(browser, first.email);
    await openGame(browser, first.gameId);
    const stored = await storedKeys(browser);
    assert.ok(stored.active_coaching_session_id, 'the open session is remembered while signed in');
    const sessionId = stored.active_coaching_session_id;
    await serviceApi(`/coaching-sessions/${sessionId}/share/toggle`, { token: first.token, method: 'POST' });

    await browser.$('button=Settings').click();
    await browser.$('button=Sign out').click();
    await browser.$('input[placeholder="Email"]').waitForExist({ timeout: 5000 });
    assert.deepEqual(await storedKeys(browser), {
      'chess-coach-desktop-store': JSON.stringify({ state: { token: null, provider: 'anthropic', theme: 'dark' }, version: 0 }),
    });
  });

  test('a restart after signing out opens the sign-in screen with nothing to reopen', async () => {
    await browser.deleteSession();
    browser = await rootView(await openSession(driver));
    assert.ok(await browser.$('input[placeholder="Email"]').isExisting(), 'the sign-in screen');
    assert.equal((await storedKeys(browser)).active_coaching_session_id, undefined);
  });

  test('the second account lands on its own library, with "Game Review" marked and nothing of the first', async () => {
    await signIn(browser, second.email);
    await browser.$(`[data-game-id="${second.gameId}"]`).waitForExist({ timeout: 15000 });
    assert.equal(await activeNavItem(browser), 'Game Review');
    const text = await pageText(browser);
    assert.ok(text.includes('Your games'), 'the library is shown');
    assert.ok(!text.includes('→ Resume coaching'), 'no session of the first account is offered');
    assert.ok(!text.includes('Anna') && !text.includes('Boris'), "the first account's game is not listed");
    assert.equal(await browser.$(`[data-game-id="${first.gameId}"]`).isExisting(), false);
    await screenshot(browser, 'signout-second-account-library.png');
  });

  test("the second account's question is answered", async () => {
    await openGame(browser, second.gameId);
    assert.equal(await browser.$('.session-header').getText().then((t) => t.includes('Anna')), false, "the first account's board is gone");
    await browser.$('.chat-input__box').click();
    await browser.$('.chat-input__box').setValue('What should White do here?');
    await browser.keys('Enter');
    await waitFor(
      async () => {
        const errors = await browser.execute(() => [...document.querySelectorAll('.error-entry')].map((e) => e.textContent));
        assert.deepEqual(errors, [], 'no error entry (such as "Conversation not found")');
        return browser.execute(() => document.querySelectorAll('.message-list__entry[data-role="assistant"] .answer-card').length === 1);
      },
      { what: 'the answer', timeoutMs: 60000 },
    );
    await screenshot(browser, 'signout-second-account-answer.png');
  });
});
