// The host in a real window: window, compiled-in page, policy, bridge and
// process behaviour, driven through WebKitWebDriver and the X server.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  activeWindow,
  appWindows,
  clickAt,
  closeLikeUser,
  launchApp,
  popupMenus,
  pressKey,
  sizeHints,
  waitForWindowOf,
  windowGeometry,
} from '../lib/app.js';
import { startDisplay } from '../lib/display.js';
import { nextFrames, startAutomation } from '../lib/driver.js';
import { artifactPath, productName, repoRoot, waitFor } from '../lib/env.js';
import { stop } from '../lib/processes.js';

const settings = JSON.parse(readFileSync(`${repoRoot}/build/settings.json`, 'utf8'));
const expectedPolicy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  `img-src 'self' data: blob:; connect-src 'self' ${new URL(settings.apiBase).origin}`;

// A 2×2 red PNG.
const RED_PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8AARAwQCgMDAGSUBP0ZOSCzAAAAAElFTkSuQmCC';

describe('the program under automation', () => {
  let app;
  let screen;
  let browser;

  before(async () => {
    app = await startAutomation();
    ({ screen, browser } = app);
  });

  after(async () => {
    await app?.stop();
  });

  const invoke = (name, args) =>
    browser.execute(
      async (name, args) => {
        try {
          return { ok: true, value: await window.__host.invoke(name, args) };
        } catch (error) {
          return { ok: false, type: typeof error, message: error };
        }
      },
      name,
      args,
    );

  test('one focused window titled with the product name, 1280×800, not smaller than 900×600', async () => {
    assert.equal(await browser.getTitle(), productName);
    const windows = appWindows(screen);
    assert.equal(windows.length, 1, 'exactly one visible window');
    const [win] = windows;
    assert.deepEqual(windowGeometry(screen, win.id), { width: 1280, height: 800 });
    assert.deepEqual(await browser.execute(() => [innerWidth, innerHeight]), [1280, 800]);
    assert.equal(activeWindow(screen), win.id, 'the window has the keyboard focus');
    assert.equal(await browser.execute(() => document.hasFocus()), true);

    assert.match(sizeHints(screen, win.id), /minimum size: 900 by 600/);
    await browser.setWindowRect(null, null, 500, 300);
    const shrunk = windowGeometry(screen, win.id);
    assert.ok(shrunk.width >= 900 && shrunk.height >= 600, `shrunk to ${JSON.stringify(shrunk)}`);
    await browser.setWindowRect(null, null, 1280, 800);
    await waitFor(() => windowGeometry(screen, win.id).width === 1280, { what: 'the window to grow back' });
  });

  test('the page comes from the compiled-in assets with the policy on every response', async () => {
    const page = await browser.execute(async () => {
      const index = await fetch('/index.html');
      const missing = await fetch('/no/such/file.js');
      return {
        origin: location.origin,
        roots: document.querySelectorAll('#root').length,
        mounted: document.getElementById('root').childElementCount > 0,
        scripts: [...document.scripts].map((s) => s.src),
        indexStatus: index.status,
        indexType: index.headers.get('content-type'),
        indexPolicy: index.headers.get('content-security-policy'),
        missingStatus: missing.status,
        missingPolicy: missing.headers.get('content-security-policy'),
      };
    });
    assert.equal(page.origin, 'app://localhost');
    assert.equal(page.roots, 1);
    assert.equal(page.mounted, true, 'the front end mounted into #root');
    assert.ok(page.scripts.length >= 1 && page.scripts.every((s) => s.startsWith('app://localhost/assets/')));
    assert.equal(page.indexStatus, 200);
    assert.match(page.indexType, /^text\/html/);
    assert.equal(page.indexPolicy, expectedPolicy);
    assert.equal(page.missingStatus, 404);
    assert.equal(page.missingPolicy, expectedPolicy);

    await nextFrames(browser);
    const shot = artifactPath('host-main-window.png');
    await browser.saveScreenshot(shot);
    assert.ok(statSync(shot).size > 1000, 'screenshot written');
  });

  test('a foreign fetch is blocked by the policy while a data: image displays', async () => {
    const result = await browser.execute(async (src) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      let fetchError = null;
      try {
        await fetch('https://example.com/steal');
      } catch (error) {
        fetchError = String(error);
      }
      const img = new Image();
      img.id = 'e2e-data-image';
      const loaded = new Promise((resolve) => {
        img.onload = () => resolve(true);
        img.onerror = () => resolve(false);
      });
      img.src = src;
      document.body.append(img);
      const imageLoaded = await loaded;
      await new Promise((r) => setTimeout(r, 50));
      return { fetchError, violations, imageLoaded, width: img.naturalWidth, shown: img.getBoundingClientRect().width };
    }, RED_PNG);
    assert.ok(result.fetchError, 'the foreign fetch failed');
    assert.ok(result.violations.includes('connect-src'), `violations: ${result.violations}`);
    assert.equal(result.imageLoaded, true);
    assert.equal(result.width, 2);
    assert.ok(result.shown > 0);
    await browser.execute(() => document.getElementById('e2e-data-image').remove());
  });

  test('unknown and refused commands are rejected with the shell’s message', async () => {
    assert.deepEqual(await invoke('no_such_command', {}), {
      ok: false,
      type: 'string',
      message: 'unrecognised command: no_such_command',
    });
    const refused = await invoke('window:set_size', { width: 10, height: 10 });
    assert.equal(refused.ok, false);
    assert.equal(refused.message, 'command window:set_size is not allowed by the permissions of window "main"');
    const badUrl = await invoke('opener:open_url', { url: 'file:///etc/passwd' });
    assert.equal(badUrl.ok, false);
    assert.match(badUrl.message, /only http, https, mailto and tel/);
  });

  test('malformed bridge messages get an error and the host keeps answering', async () => {
    const answers = await browser.execute(async () => {
      const raw = (message) =>
        window.webkit.messageHandlers.host.postMessage(message).then(
          () => 'resolved',
          (error) => String(error.message ?? error),
        );
      return [
        await raw('not json'),
        await raw(42),
        await raw('{"kind":"invoke"}'),
        await raw('{"kind":"invoke","name":"stream_get","args":[1,2]}'),
        await raw(JSON.stringify({ kind: 'emit', event: 'big', payload: 'x'.repeat(3 * 1024 * 1024) })),
        await raw('{"kind":"emit","event":"deep","payload":' + '['.repeat(100000) + ']'.repeat(100000) + '}'),
      ];
    });
    for (const answer of answers) assert.match(answer, /malformed bridge message/);
    assert.deepEqual(await invoke('app:version'), { ok: true, value: '0.2.94' });
  });

  test('the application version comes through the bridge', async () => {
    assert.deepEqual(await invoke('app:version'), { ok: true, value: '0.2.94' });
  });

  test('an event emitted by the page reaches its listeners until they unlisten', async () => {
    const result = await browser.execute(async () => {
      const got = [];
      const unlisten = await window.__host.listen('e2e-ping', (event) => got.push(event));
      await window.__host.emit('e2e-ping', { n: 1, text: 'Schach ü ♞', list: [null, true] });
      await new Promise((r) => setTimeout(r, 200));
      await unlisten();
      await window.__host.emit('e2e-ping', { n: 2 });
      await new Promise((r) => setTimeout(r, 200));
      const rejected = [];
      for (const name of ['bad name', 'a.b', '']) {
        await window.__host.emit(name, 1).catch((e) => rejected.push(e));
        await window.__host.listen(name, () => {}).catch((e) => rejected.push(e));
      }
      return { got, rejected };
    });
    assert.deepEqual(result.got, [{ event: 'e2e-ping', payload: { n: 1, text: 'Schach ü ♞', list: [null, true] } }]);
    assert.equal(result.rejected.length, 6);
    for (const error of result.rejected) assert.match(error, /invalid event name/);
  });

  test('new-window and Ctrl/Shift link clicks go to the browser, others stay in the page', async () => {
    await browser.execute(() => {
      window.__clicks = [];
      const add = (id, href, target) => {
        const a = document.createElement('a');
        Object.assign(a, { id, href, textContent: id });
        if (target) a.target = target;
        a.style.cssText = 'display:block;position:fixed;left:10px;z-index:99999;background:#fff';
        a.style.top = `${10 + 30 * document.querySelectorAll('a[id^=e2e-]').length}px`;
        document.body.append(a);
      };
      add('e2e-blank', 'https://example.com/', '_blank');
      add('e2e-mail', 'mailto:coach@example.com', '_blank');
      add('e2e-local', '#e2e-stay');
      add('e2e-other', 'ftp://example.com/', '_blank');
      window.addEventListener('click', (e) => {
        if (e.target.id?.startsWith('e2e-')) {
          window.__clicks.push([e.target.id, e.defaultPrevented]);
          if (!e.defaultPrevented) e.preventDefault(); // keep the test page in place
        }
      });
    });
    for (const id of ['e2e-blank', 'e2e-mail', 'e2e-local', 'e2e-other']) await browser.$(`#${id}`).click();
    const clicks = await browser.execute(() => window.__clicks);
    assert.deepEqual(clicks, [
      ['e2e-blank', true],
      ['e2e-mail', true],
      ['e2e-local', false],
      ['e2e-other', false],
    ]);
    await browser.execute(() => document.querySelectorAll('a[id^=e2e-]').forEach((a) => a.remove()));
  });

  test('right-click offers a text field its menu and the page none (no Back, Reload)', async () => {
    const [win] = appWindows(screen);
    const menus = () => popupMenus(screen, win.pid);
    await browser.execute(() => {
      window.__contextMenus = 0;
      document.addEventListener('contextmenu', () => window.__contextMenus++);
      const input = document.createElement('input');
      input.id = 'e2e-field';
      input.style.cssText = 'position:fixed;left:40px;top:40px;width:200px;height:30px;z-index:99999';
      document.body.append(input);
    });
    // The page has seen the click once its count is up; the web view then has
    // told the window about the menu before it answers the next script.
    const rightClick = async (x, y, count) => {
      clickAt(screen, win.id, x, y, 3);
      await waitFor(() => browser.execute((n) => window.__contextMenus === n, count), { what: 'the contextmenu event' });
      await browser.execute(() => true);
    };

    await rightClick(140, 55, 1);
    await waitFor(() => menus().length === 1, { what: "the field's menu" });
    pressKey(screen, 'Escape');
    await waitFor(() => menus().length === 0, { what: 'the menu to close' });

    await rightClick(1200, 760, 2);
    assert.deepEqual(menus(), [], 'no menu on the page itself');
    await browser.execute(() => document.getElementById('e2e-field').remove());
  });

  test('the window stays on the app when the page is sent to another address', async () => {
    // A dropped link or file takes the same road: the web view is asked to load it.
    for (const address of ['https://example.com/', 'http://127.0.0.1:9/elsewhere']) {
      await browser.execute((address) => {
        window.__stayed = true;
        location.href = address;
      }, address);
      // Long enough for a followed navigation to replace the page.
      await new Promise((r) => setTimeout(r, 500));
      const page = await browser.execute(() => ({ origin: location.origin, stayed: window.__stayed === true }));
      assert.deepEqual(page, { origin: 'app://localhost', stayed: true }, address);
    }
  });

  // Last in this suite: it navigates away from the app and back.
  test('bridge messages from any other origin are refused', async () => {
    await browser.url('data:text/html,<title>elsewhere</title><p>elsewhere</p>');
    const answer = await browser.execute(async () => {
      if (!window.__host) return 'no bridge';
      return window.__host.invoke('app:version').then(
        (value) => `resolved ${value}`,
        (error) => error,
      );
    });
    assert.equal(answer, 'bridge messages are accepted only from app://localhost');
    await browser.url('app://localhost/index.html');
    await waitFor(() => browser.execute(() => document.readyState === 'complete' && !!window.__host), {
      what: 'the app page again',
    });
    assert.deepEqual(await invoke('app:version'), { ok: true, value: '0.2.94' });
  });
});

describe('the program as a user starts it', () => {
  let screen;
  before(async () => {
    screen = await startDisplay();
  });
  after(async () => {
    await screen?.stop();
  });

  test('closing the window ends the process with status 0', async () => {
    const app = launchApp(screen);
    try {
      const win = await waitForWindowOf(screen, app.child.pid);
      closeLikeUser(screen, win.id);
      assert.deepEqual(await app.exited, { code: 0, signal: null });
    } finally {
      await stop(app);
    }
  });

  test('a second start opens a second, independent window', async () => {
    const first = launchApp(screen);
    const second = launchApp(screen);
    try {
      const a = await waitForWindowOf(screen, first.child.pid);
      const b = await waitForWindowOf(screen, second.child.pid);
      assert.notEqual(a.id, b.id);
      assert.equal(appWindows(screen).length, 2);
      closeLikeUser(screen, a.id);
      assert.equal((await first.exited).code, 0);
      assert.equal(second.child.exitCode, null, 'the second program keeps running');
      // The X server may still be tearing the first window down: poll.
      await waitFor(() => appWindows(screen).map((w) => w.pid).join() === String(second.child.pid), {
        what: 'only the second window left',
      });
      closeLikeUser(screen, b.id);
      assert.equal((await second.exited).code, 0);
    } finally {
      await stop(first);
      await stop(second);
    }
  });

  test('without a display start-up fails with status 101 and a message', async () => {
    const app = launchApp({ env: { ...screen.env, DISPLAY: ':9099', WAYLAND_DISPLAY: '' } });
    const { code } = await app.exited;
    assert.equal(code, 101);
    assert.match(app.output(), /^error while running application: /m);
  });
});
