// The sign-in screen in the real program: first start, theme toggle that
// survives a restart, and creating an account against the local service.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openSession, rootView, screenshot, startAutomation } from '../lib/driver.js';
import { waitFor } from '../lib/env.js';

const theme = (browser) => browser.execute(() => document.documentElement.getAttribute('data-theme'));
const pageText = (browser) => browser.execute(() => document.body.innerText);

describe('sign-in', () => {
  let app;
  let browser;

  before(async () => {
    app = await startAutomation();
    browser = await rootView(app.browser);
  });

  after(async () => {
    await app?.stop();
  });

  test('a first start shows the sign-in screen in the dark theme', async () => {
    assert.equal(await theme(browser), 'dark');
    const text = await pageText(browser);
    for (const expected of ['Veltrane Chess Coach', 'Sign in to your account', 'Continue with Google', 'Create one']) {
      assert.ok(text.includes(expected), `the screen shows "${expected}"`);
    }
    assert.equal(await browser.$('input[placeholder="Email"]').isDisplayed(), true);
    await screenshot(browser, 'signin-dark.png');
  });

  test('the theme toggle switches to light, and a restart starts in light', async () => {
    await browser.$('button[aria-label="Toggle theme"]').click();
    await waitFor(async () => (await theme(browser)) === 'light', { what: 'the light theme' });
    await screenshot(browser, 'signin-light.png');

    await browser.deleteSession();
    app.browser = browser = await rootView(await openSession(app.driver));
    assert.equal(await theme(browser), 'light');
    await browser.$('button[aria-label="Toggle theme"]').click();
    await waitFor(async () => (await theme(browser)) === 'dark', { what: 'the dark theme again' });
  });

  test('creating an account signs in and shows the navigation bar', { skip: !process.env.VCC_SERVICE_URL && 'no local coaching service' }, async () => {
    await browser.$('button=Create one').click();
    await waitFor(async () => (await pageText(browser)).includes('Create your account'), { what: 'registration mode' });
    await browser.$('input[placeholder="Email"]').setValue(`e2e-${Date.now()}@example.com`);
    await browser.$('input[placeholder="Password"]').setValue('a long enough password');
    await browser.$('button=Create account').click();

    const active = await waitFor(
      () => browser.execute(() => document.querySelector('nav [aria-current="page"]')?.textContent ?? null),
      { what: 'the navigation bar', timeoutMs: 15000 },
    );
    assert.equal(active, 'Game Review');
    assert.equal(await browser.$('input[placeholder="Password"]').isExisting(), false, 'the sign-in screen is gone');
    await screenshot(browser, 'signed-in.png');
  });
});
