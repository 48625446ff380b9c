// App links in the real program: the link a start is given reaches the page
// once it listens, and a link opened while the program runs is handed to the
// running window by a second start, which then ends.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { appWindows, launchApp } from '../lib/app.js';
import { startAutomation } from '../lib/driver.js';
import { sleep, waitFor } from '../lib/env.js';
import { stop } from '../lib/processes.js';

const serviceUrl = process.env.VCC_SERVICE_URL;

// With the local service running, the token must be a real one: the page
// checks it at once and a rejected token signs out again.
async function launchToken() {
  if (!serviceUrl) return 'e2e-launch-token';
  const res = await fetch(`${serviceUrl}/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: `link-${Date.now()}@example.com`, password: 'a long enough password' }),
  });
  assert.equal(res.status, 200, await res.clone().text());
  return (await res.json()).access_token;
}
const ANALYZE_LINK = 'orvalis://analyze?fen=8%2F8%2F8%2F8%2F8%2F8%2F8%2FK6k%20w%20-%20-%200%201';

describe('app links', () => {
  let app;
  let screen;
  let browser;
  let token;
  let authLink;

  before(async () => {
    token = await launchToken();
    authLink = `orvalis://auth?token=${encodeURIComponent(token)}`;
    app = await startAutomation({ link: authLink });
    ({ screen, browser } = app);
  });

  after(async () => {
    await app?.stop();
  });

  // Records, from now on, every payload of `name` that reaches the page.
  const record = (name) =>
    browser.executeAsync((name, done) => {
      window.__seen = window.__seen ?? {};
      window.__seen[name] = [];
      window.__host.listen(name, (e) => window.__seen[name].push(e.payload)).then(() => done());
    }, name);
  const seen = (name) => browser.execute((name) => window.__seen?.[name] ?? [], name);

  test('the launch link reaches the page when it listens for deep-link-auth', async () => {
    // The root view may have listened first and signed in with the token;
    // otherwise the link waits for this listener.
    await record('deep-link-auth');
    const arrived = await waitFor(
      async () => {
        if ((await seen('deep-link-auth')).includes(authLink)) return 'test listener';
        const stored = await browser.execute(() => localStorage.getItem('chess-coach-desktop-store') ?? '');
        return stored.includes(token) ? 'root view' : null;
      },
      { what: 'the launch link in the page' },
    );
    assert.ok(arrived);
  });

  test('a second start with a link hands it to the running window and ends', async () => {
    await record('deep-link-analyze');
    const windowsBefore = appWindows(screen).length;
    const second = launchApp(screen, [ANALYZE_LINK]);
    const exit = await Promise.race([second.exited, sleep(10000).then(() => null)]);
    if (!exit) await stop(second);
    assert.deepEqual(exit, { code: 0, signal: null }, `second start output: ${second.output()}`);

    await waitFor(async () => (await seen('deep-link-analyze')).includes(ANALYZE_LINK), {
      what: 'the handed-off link in the first window',
    });
    assert.deepEqual(await seen('deep-link-analyze'), [ANALYZE_LINK]);
    assert.equal(appWindows(screen).length, windowsBefore, 'no second window');
  });
});
