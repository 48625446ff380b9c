// A new account in the real program against the local service: the first-run
// wizard, skipping it for good, and managing the account on the settings page.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { launchApp } from '../lib/app.js';
import { openSession, rootView, screenshot, setTheme, startAutomation } from '../lib/driver.js';
import { sleep, waitFor } from '../lib/env.js';
import { stop } from '../lib/processes.js';

const serviceUrl = process.env.VCC_SERVICE_URL;
const fakeLichessUrl = process.env.VCC_FAKE_LICHESS_URL;
const EMAIL = `settings-${Date.now()}@example.com`;
const FIRST_PASSWORD = 'first password 1';
const NEW_PASSWORD = 'second password 2';

const pageText = (browser) => browser.execute(() => document.body.innerText);
const hasText = async (browser, text) => (await pageText(browser)).includes(text);
const wizardShown = (browser) => browser.execute(() => document.querySelector('[role="dialog"][aria-label="Get Started"]') !== null);
const storedToken = (browser) =>
  browser.execute(() => JSON.parse(localStorage.getItem('chess-coach-desktop-store') ?? '{}').state?.token ?? null);

const pgn = (id, white, black, result, moves) =>
  `[Event "Rated game"]\n[Site "https://lichess.org/${id}"]\n[White "${white}"]\n[Black "${black}"]\n[Result "${result}"]\n\n${moves} ${result}\n`;
const HOUR = 3600_000;
const LICHESS_GAMES = [
  { id: 'e2egame3', createdAt: Date.now() - 2 * HOUR, clock: { initial: 180, increment: 2 }, pgn: pgn('e2egame3', 'DrNykterstein', 'rival', '1-0', '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#') },
  { id: 'e2egame2', createdAt: Date.now() - 26 * HOUR, clock: { initial: 600, increment: 0 }, pgn: pgn('e2egame2', 'rival', 'DrNykterstein', '0-1', '1. f3 e5 2. g4 Qh4#') },
  { id: 'e2egame1', createdAt: Date.now() - 40 * 24 * HOUR, pgn: pgn('e2egame1', 'other', 'DrNykterstein', '1/2-1/2', '1. d4 d5') },
];

// Lichess as the service sees it: one known player, their games and their PGN exports.
function startFakeLichess(base) {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://fake').pathname;
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type });
      res.end(body);
    };
    let match;
    if ((match = /^\/api\/user\/([^/]+)$/.exec(path)) && match[1].toLowerCase() === 'drnykterstein') {
      return send(200, 'application/json', JSON.stringify({ id: 'drnykterstein', username: 'DrNykterstein' }));
    }
    if ((match = /^\/api\/games\/user\/([^/]+)$/.exec(path)) && match[1].toLowerCase() === 'drnykterstein') {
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

async function me(token) {
  const res = await fetch(`${serviceUrl}/auth/me`, { headers: { Authorization: `Bearer ${token}` } });
  assert.equal(res.status, 200);
  return res.json();
}

async function fillPasswordForm(browser, current, next) {
  const form = await browser.$('form[aria-label="Change password"]');
  await form.$('input[placeholder="Current password"]').setValue(current);
  await form.$('input[placeholder="New password (min 8 characters)"]').setValue(next);
  await form.$('button=Save').click();
}

describe('settings and onboarding', { skip: !serviceUrl && 'no local coaching service' }, () => {
  let app;
  let browser;
  let lichess;

  before(async () => {
    if (fakeLichessUrl) lichess = await startFakeLichess(fakeLichessUrl);
    app = await startAutomation();
    browser = await rootView(app.browser);
  });

  after(async () => {
    await app?.stop();
    lichess?.closeAllConnections();
    lichess?.close();
  });

  test('a new account sees the wizard over the signed-in layout', async () => {
    await browser.$('button=Create one').click();
    await browser.$('input[placeholder="Email"]').setValue(EMAIL);
    await browser.$('input[placeholder="Password"]').setValue(FIRST_PASSWORD);
    await browser.$('button=Create account').click();

    await waitFor(() => wizardShown(browser), { what: 'the onboarding wizard', timeoutMs: 15000 });
    assert.ok(await hasText(browser, 'Link your chess accounts to import your games and get personalized coaching.'));
    assert.equal(await browser.$('button=Skip setup').isDisplayed(), true);
    assert.equal(await browser.$('button=Continue to games →').isExisting(), false, 'nothing linked yet');
    assert.equal((await me(await storedToken(browser))).show_onboarding_wizard, true);

    await setTheme(browser, 'dark');
    await screenshot(browser, 'onboarding-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'onboarding-light.png');
    await setTheme(browser, 'dark');
  });

  test('a username the site does not know is reported under its input', { skip: !fakeLichessUrl && 'no stand-in Lichess' }, async () => {
    const section = await browser.$('section[aria-label="Lichess"]');
    await section.$('input[placeholder="Username"]').setValue('nobody');
    await section.$('button=Link').click();
    const error = await waitFor(() => browser.execute(() => document.querySelector('section[aria-label="Lichess"] .onboarding-error')?.textContent), {
      what: 'the link error',
      timeoutMs: 15000,
    });
    assert.equal(error, 'Lichess user "nobody" not found');
    assert.equal(await browser.$('button=Continue to games →').isExisting(), false);
    await section.$('input[placeholder="Username"]').clearValue();
  });

  test('skipping clears the flag on the service, and the wizard does not come back after a restart', async () => {
    const token = await storedToken(browser);
    await browser.$('button=Skip setup').click();
    await waitFor(async () => !(await wizardShown(browser)), { what: 'the wizard to close' });
    await waitFor(async () => (await me(token)).show_onboarding_wizard === false, { what: 'the flag cleared on the service' });

    await browser.deleteSession();
    app.browser = browser = await rootView(await openSession(app.driver));
    await waitFor(() => browser.execute(() => document.querySelector('nav') !== null), { what: 'the signed-in layout' });
    // The profile arrives after the layout; give it the chance to bring the wizard back.
    await waitFor(async () => (await browser.$('button=Settings').isExisting()) && (await browser.execute(() => document.readyState)) === 'complete', {
      what: 'the navigation bar',
    });
    await browser.pause(1500);
    assert.equal(await wizardShown(browser), false);
  });

  test('the settings page shows the account', async () => {
    await browser.$('button=Settings').click();
    await waitFor(() => hasText(browser, EMAIL), { what: 'the account row' });
    const text = await pageText(browser);
    for (const expected of ['Chess accounts', 'No accounts linked', 'Discord bot', 'Account', 'Password', 'Sign in methods', 'email & password', 'Connect with Google', 'Sign out', 'Version', 'Privacy ↗', 'Terms ↗']) {
      assert.ok(text.includes(expected), `the page shows "${expected}"`);
    }
    await waitFor(() => browser.execute(() => /^v\d/.test(document.querySelector('[data-row="Version"] .settings-row__detail')?.textContent ?? '')), {
      what: 'the installed version',
    });
    await screenshot(browser, 'settings-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'settings-light.png');
    await setTheme(browser, 'dark');
  });

  test('the Discord switch saves its value', async () => {
    const token = await storedToken(browser);
    const toggle = await browser.$('button[role="switch"][aria-label="Discord bot"]');
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    await toggle.click();
    await waitFor(async () => (await toggle.getAttribute('aria-checked')) === 'false', { what: 'the switch off' });
    await waitFor(async () => (await me(token)).discord_bot_enabled === false, { what: 'the saved value' });
  });

  test('a wrong current password is refused without signing out; the right one changes it', async () => {
    await browser.$('button=Change').click();
    const form = await browser.$('form[aria-label="Change password"]');
    const save = await form.$('button=Save');
    await form.$('input[placeholder="New password (min 8 characters)"]').setValue('1234567');
    await form.$('input[placeholder="Current password"]').setValue('whatever');
    assert.equal(await save.isEnabled(), false, 'a 7-character password cannot be saved');

    await fillPasswordForm(browser, 'not my password', NEW_PASSWORD);
    await waitFor(() => hasText(browser, 'Current password is incorrect'), { what: 'the refusal' });
    assert.ok(await storedToken(browser), 'still signed in');
    await screenshot(browser, 'settings-password-refused.png');

    await fillPasswordForm(browser, FIRST_PASSWORD, NEW_PASSWORD);
    await waitFor(() => hasText(browser, 'Password updated.'), { what: 'the success message' });
    assert.equal(await browser.$('form[aria-label="Change password"]').isExisting(), false);
    await waitFor(async () => !(await hasText(browser, 'Password updated.')), { what: 'the message to clear itself', timeoutMs: 8000 });
  });

  test('an address that another account uses is refused, and the address stays', async () => {
    const taken = `taken-${Date.now()}@example.com`;
    const res = await fetch(`${serviceUrl}/auth/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: taken, password: 'another password' }),
    });
    assert.equal(res.status, 200);

    await browser.$('button=Edit').click();
    const form = await browser.$('form[aria-label="Change email"]');
    assert.equal(await form.$('input[placeholder="New email"]').getValue(), EMAIL);
    await form.$('input[placeholder="New email"]').setValue(taken);
    await form.$('input[placeholder="Current password"]').setValue(NEW_PASSWORD);
    await form.$('button=Save').click();
    await waitFor(() => hasText(browser, 'An account with this email already exists'), { what: 'the refusal' });
    assert.ok(await storedToken(browser), 'still signed in');
    await form.$('button=Cancel').click();
    assert.equal(await hasText(browser, 'An account with this email already exists'), false);
    assert.equal(await browser.execute(() => document.querySelector('[data-row="Account"] .settings-row__detail')?.textContent), EMAIL);
  });

  test('connecting Google goes through the browser and the app link, and can be undone', async () => {
    await browser.$('button=Connect with Google').click();
    await waitFor(() => hasText(browser, 'Complete the sign-in in your browser, then return to the app.'), { what: 'the browser hint' });

    // What the browser does: the consent page answers with the app link.
    const { url } = await (await fetch(`${serviceUrl}/auth/google/authorize?source=desktop-link`)).json();
    const state = new URL(url).searchParams.get('state');
    const consent = await fetch(new URL('/api/v1/auth/google/consent', url), {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ state, email: `google-${Date.now()}@example.com`, secret: 'stand-in-pass-1' }),
      redirect: 'manual',
    });
    const appLink = consent.headers.get('location');
    assert.match(appLink ?? '', /^orvalis:\/\/auth-link\?token=/);

    // The system hands the link to a second start, which passes it to the running window.
    const second = launchApp(app.screen, [appLink]);
    const exit = await Promise.race([second.exited, sleep(10000).then(() => null)]);
    if (!exit) await stop(second);
    await waitFor(() => hasText(browser, 'Google account connected successfully.'), { what: 'the connected banner', timeoutMs: 15000 });
    assert.equal(await browser.execute(() => document.querySelector('[data-row="Sign in methods"] .settings-row__detail')?.textContent), 'email & Google');
    assert.equal(await hasText(browser, 'Complete the sign-in in your browser'), false);
    await screenshot(browser, 'settings-google-connected.png');

    await browser.$('button=Disconnect Google').click();
    await waitFor(() => hasText(browser, 'Google disconnected.'), { what: 'the disconnect message' });
    assert.equal(await browser.$('button=Connect with Google').isExisting(), true);
    await browser.$('button[aria-label="Close"]').click();
    assert.equal(await hasText(browser, 'Google account connected successfully.'), false);
  });

  test('signing out and in again with the new password', async () => {
    await browser.$('button=Sign out').click();
    await waitFor(() => browser.$('input[placeholder="Email"]').isExisting(), { what: 'the sign-in screen' });
    await browser.$('input[placeholder="Email"]').setValue(EMAIL);
    await browser.$('input[placeholder="Password"]').setValue(NEW_PASSWORD);
    await browser.$('button=Sign in').click();
    await waitFor(() => browser.execute(() => document.querySelector('nav') !== null), { what: 'the signed-in layout', timeoutMs: 15000 });
    assert.equal(await wizardShown(browser), false);
  });

  test('a second new account links Lichess in the wizard and opens a recent game', { skip: !fakeLichessUrl && 'no stand-in Lichess' }, async () => {
    await browser.$('button=Settings').click();
    await browser.$('button=Sign out').click();
    await browser.$('button=Create one').click();
    await browser.$('input[placeholder="Email"]').setValue(`wizard-${Date.now()}@example.com`);
    await browser.$('input[placeholder="Password"]').setValue(FIRST_PASSWORD);
    await browser.$('button=Create account').click();
    await waitFor(() => wizardShown(browser), { what: 'the onboarding wizard', timeoutMs: 15000 });
    const token = await storedToken(browser);

    const section = await browser.$('section[aria-label="Lichess"]');
    await section.$('input[placeholder="Username"]').setValue('drnykterstein');
    await browser.keys('Enter');
    await waitFor(() => browser.execute(() => document.querySelector('section[aria-label="Lichess"] .username-chip')?.textContent?.startsWith('DrNykterstein')), {
      what: 'the linked name as the site spells it',
      timeoutMs: 15000,
    });
    // The synchronisation runs in the background; step 2 lists what the service holds when it opens.
    await waitFor(
      async () => {
        const res = await fetch(`${serviceUrl}/games?limit=5&ownership=mine`, { headers: { Authorization: `Bearer ${token}` } });
        return res.ok && (await res.json()).length === LICHESS_GAMES.length;
      },
      { what: 'the synchronised games', timeoutMs: 20000 },
    );
    await screenshot(browser, 'onboarding-linked-dark.png');

    await browser.$('button=Continue to games →').click();
    await waitFor(async () => (await browser.$$('.onboarding-game')).length === LICHESS_GAMES.length, { what: 'the recent games' });
    const rows = await browser.execute(() =>
      [...document.querySelectorAll('.onboarding-game')].map((row) => [
        row.querySelector('.onboarding-game__players').innerText.replace(/\s+/g, ' ').trim(),
        row.querySelector('.onboarding-game__meta').textContent,
      ]),
    );
    assert.deepEqual(rows, [
      ['You vs rival Win', 'Lichess · 180+2 · 2h ago'],
      ['rival vs You Win', 'Lichess · 600+0 · 1d ago'],
      ['other vs You Draw', 'Lichess · 1mo ago'],
    ]);
    await screenshot(browser, 'onboarding-games-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'onboarding-games-light.png');
    await setTheme(browser, 'dark');

    await (await browser.$$('.onboarding-game'))[0].$('button=Start Session').click();
    await waitFor(async () => !(await wizardShown(browser)), { what: 'the wizard to close', timeoutMs: 20000 });
    await waitFor(() => browser.execute(() => document.querySelector('.coach-workspace') !== null), { what: 'the coach workspace', timeoutMs: 20000 });
    assert.equal((await me(token)).show_onboarding_wizard, false);
    await screenshot(browser, 'onboarding-first-session.png');

    await browser.$('button=Settings').click();
    await waitFor(() => browser.execute(() => document.querySelector('[data-row="Chess accounts"] .settings-row__detail')?.textContent === 'DrNykterstein'), {
      what: 'the linked account in the settings',
    });
    await browser.$('button[aria-expanded="false"]').click();
    await waitFor(() => hasText(browser, '+ Follow other accounts'), { what: 'the accounts editor' });
    await screenshot(browser, 'settings-accounts-editor.png');
  });
});
