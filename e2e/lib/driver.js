// WebKitWebDriver and a webdriverio session on the program itself.
import { createServer } from 'node:net';

import { remote } from 'webdriverio';

import { startDisplay } from './display.js';
import { RANGE, artifactPath, binary, productName, waitFor } from './env.js';
import { start, stop } from './processes.js';

function portIsFree(port) {
  return new Promise((resolve) => {
    const server = createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

async function freePort(display) {
  // Start at the display's own number: several harnesses may run at once.
  for (let port = display; port <= RANGE.last; port++) if (await portIsFree(port)) return port;
  for (let port = RANGE.first; port < display; port++) if (await portIsFree(port)) return port;
  throw new Error('no free port');
}

export async function startDriver(screen) {
  const port = await freePort(screen.display);
  const driver = start('WebKitWebDriver', [`--port=${port}`], { env: screen.env, logPrefix: 'driver' });
  await waitFor(
    async () => {
      try {
        const res = await fetch(`http://127.0.0.1:${port}/status`);
        return res.ok;
      } catch {
        return false;
      }
    },
    { what: 'WebKitWebDriver' },
  );
  return { port, stop: () => stop(driver) };
}

// Starts the program under automation (the driver launches it with the
// flag) and waits until the page's bridge is there. `link` is an app link
// passed after the flag; `program` another copy of the program to start.
export async function openSession(driver, { link, program = binary } = {}) {
  const args = ['--automation', ...(link ? [link] : [])];
  const browser = await remote({
    hostname: '127.0.0.1',
    port: driver.port,
    path: '/',
    logLevel: 'warn',
    connectionRetryTimeout: 30000,
    connectionRetryCount: 0,
    capabilities: {
      browserName: productName,
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary: program, args },
    },
  });
  await waitFor(
    () => browser.execute(() => document.readyState === 'complete' && typeof window.__host === 'object'),
    { what: 'the page and its bridge' },
  );
  return browser;
}

// Clicks the page's button whose text is `text` exactly; fails when there is none.
export function clickButton(browser, text) {
  return browser.execute((text) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
    if (!button) throw new Error(`no button "${text}"`);
    button.click();
  }, text);
}

// Lets the page paint what changed before a screenshot.
export function nextFrames(browser) {
  return browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
}

// A screenshot in e2e/artifacts/ once the latest change has been painted.
export async function screenshot(browser, name) {
  await nextFrames(browser);
  await browser.saveScreenshot(artifactPath(name));
}

// Switches to `theme` ("dark" or "light") with the navigation bar's toggle. The click comes
// from script, so it reaches the toggle even under a dialog's overlay.
export async function setTheme(browser, theme) {
  const current = () => browser.execute(() => document.documentElement.getAttribute('data-theme'));
  if ((await current()) !== theme) await browser.execute(() => document.querySelector('button[aria-label="Toggle theme"]').click());
  await waitFor(async () => (await current()) === theme, { what: `the ${theme} theme` });
}

// Waits until the page's root view is up and painted.
export async function rootView(browser) {
  await waitFor(() => browser.execute(() => document.documentElement.hasAttribute('data-app-ready')), {
    what: 'the root view',
  });
  await nextFrames(browser);
  return browser;
}

// A private display, a driver and a session on the program, for one suite.
// `session.browser` is replaced when a test restarts the program.
export async function startAutomation(options = {}) {
  const screen = await startDisplay();
  const driver = await startDriver(screen);
  const session = { screen, driver, browser: await openSession(driver, options) };
  session.stop = async () => {
    await session.browser?.deleteSession().catch(() => {});
    await driver.stop();
    await screen.stop();
  };
  return session;
}

// Runs a relay command in the page with listeners on its job's three events,
// as the page's job-stream client does; answers the command's outcome and
// the events in arrival order.
export function runRelay(browser, command, args) {
  return browser.executeAsync(
    (command, args, done) => {
      const seen = [];
      const names = ['event', 'error', 'done'].map((kind) => `sse-${kind}-${args.jobId}`);
      Promise.all(names.map((name) => window.__host.listen(name, (e) => seen.push([name, e.payload]))))
        .then(() => window.__host.invoke(command, args))
        .then(
          (value) => ({ ok: true, value }),
          (error) => ({ ok: false, error }),
        )
        // Events travel apart from the answer; give the last one a moment.
        .then((result) => setTimeout(() => done({ result, seen }), 200));
    },
    command,
    args,
  );
}
