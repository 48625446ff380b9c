// Updates in the real program against the local download site: a newer
// signed release shows the banner, a tampered one is refused and leaves the
// program as it was, a valid one is installed and started; a raised minimum
// version shows the update-required screen even when signed out.
//
// The program under test is a copy, since installing replaces it. The key is
// made here; automation builds take a test key from VCC_UPDATE_PUBLIC_KEY.
// The release is a small stand-in program that records that it was started
// and which version it is.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  renameSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startDisplay } from '../lib/display.js';
import { openSession, rootView, screenshot, setTheme, startDriver } from '../lib/driver.js';
import { binary, waitFor } from '../lib/env.js';

const site = process.env.VCC_DOWNLOADS_DIR;
const service = process.env.VCC_SERVICE_URL;
const skip = !(site && service) && 'no local coaching service with a download site';
const PERSIST_KEY = 'chess-coach-desktop-store';
const ARCH = process.arch === 'arm64' ? 'aarch64' : 'x86_64';

const pageText = (browser) => browser.execute(() => document.body.innerText);

// Stored theme and token, as the page keeps them, then a fresh start of the page.
async function restartPage(browser, state) {
  await browser.execute((key, value) => localStorage.setItem(key, value), PERSIST_KEY, JSON.stringify({ state, version: 0 }));
  await browser.refresh();
  return rootView(browser);
}

describe('updates', { skip }, () => {
  let work;
  let screen;
  let driver;
  let browser;
  let program;
  let token;
  const restarted = [];
  const marker = () => join(work, 'started.txt');

  const sign = (file, comment) => {
    execFileSync('minisign', ['-S', '-s', join(work, 'minisign.key'), '-m', file, '-x', `${file}.minisig`, '-t', comment], {
      stdio: 'ignore',
    });
    return readFileSync(`${file}.minisig`).toString('base64');
  };

  const artifactName = (version) => `veltrane-chess-coach-${version}-linux-${ARCH}`;
  const published = new Set();

  // Publishes `artifact` as `version`, signed over `signedBytes`.
  const publish = ({ artifact, signedBytes = artifact, version = '0.3.0', minimum }) => {
    const name = artifactName(version);
    const signed = join(work, 'signed');
    writeFileSync(signed, signedBytes);
    const signature = sign(signed, `version:${version} file:${name}`);
    writeFileSync(join(site, name), artifact);
    published.add(name);
    const manifest = {
      version,
      notes: 'End-to-end release',
      pub_date: new Date().toISOString(),
      platforms: { [`linux-${ARCH}`]: { url: new URL(`/downloads/${name}`, service).href, signature } },
      ...(minimum ? { minimum_version: minimum } : {}),
    };
    writeFileSync(join(site, 'latest.json'), JSON.stringify(manifest));
  };

  // Puts the development build back beside, then over, the program, which may still be running.
  const reinstallDevelopmentBuild = () => {
    copyFileSync(binary, `${program}.new`);
    chmodSync(`${program}.new`, 0o755);
    renameSync(`${program}.new`, program);
  };

  // Processes running the program file as it is now (not a replaced one).
  const runningPrograms = () =>
    readdirSync('/proc')
      .filter((name) => /^\d+$/.test(name))
      .filter((pid) => {
        try {
          return readlinkSync(`/proc/${pid}/exe`) === program;
        } catch {
          return false;
        }
      })
      .map(Number);

  const release = () => `#!/bin/sh\necho "0.3.0 $*" > '${marker()}'\n`;

  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'vcc-e2e-update-'));
    execFileSync('minisign', ['-G', '-W', '-p', join(work, 'minisign.pub'), '-s', join(work, 'minisign.key')], { stdio: 'ignore' });
    mkdirSync(join(work, 'app'));
    program = join(work, 'app', 'veltrane-chess-coach');
    copyFileSync(binary, program);
    chmodSync(program, 0o755);

    screen = await startDisplay();
    screen.env.VCC_UPDATE_PUBLIC_KEY = readFileSync(join(work, 'minisign.pub')).toString('base64');
    driver = await startDriver(screen);

    const email = `update-${Date.now()}@example.com`;
    const res = await fetch(`${service}/auth/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, password: 'a long enough password' }),
    });
    token = (await res.json()).access_token;
    assert.ok(token, 'registered a test account');
    // A new account would first meet the onboarding wizard, which covers the banner.
    await fetch(`${service}/auth/me`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ show_onboarding_wizard: false }),
    });
  });

  after(async () => {
    // The download site is shared with later tests: leave it empty.
    if (site) for (const name of ['latest.json', ...published]) rmSync(join(site, name), { force: true });
    for (const pid of restarted) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // already ended
      }
    }
    await browser?.deleteSession().catch(() => {});
    await driver?.stop();
    await screen?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test('a tampered release is offered but refused, and the program stays as it was', async () => {
    const original = readFileSync(program);
    const tampered = release().replace('0.3.0', '6.6.6');
    publish({ artifact: tampered, signedBytes: release() });
    browser = await rootView(await openSession(driver, { program }));
    browser = await restartPage(browser, { token, theme: 'dark', provider: 'anthropic' });

    const button = await browser.$('button=Update and restart app');
    await button.waitForDisplayed({ timeout: 15000 });
    assert.ok((await pageText(browser)).includes('New update available.'));
    await screenshot(browser, 'update-banner-dark.png');

    // The page writes a failed update to the console; record it. (The host
    // bridge itself is frozen, so the call cannot be watched there.)
    await browser.execute(() => {
      window.__updateFailure = null;
      const error = console.error.bind(console);
      console.error = (...args) => {
        if (String(args[0]).startsWith('Update failed')) window.__updateFailure = args.map(String).join(' ');
        error(...args);
      };
    });
    await button.click();
    const outcome = await waitFor(() => browser.execute(() => window.__updateFailure), {
      what: 'the install to end',
      timeoutMs: 20000,
    });
    assert.match(outcome, /signature check failed: the signature does not match the file/);
    // The button becomes usable again.
    await waitFor(async () => (await button.isEnabled()) && (await button.getText()) === 'Update and restart app', {
      what: 'the banner button back after the refused install',
    });
    // The reason stands beside the button, in both themes.
    assert.match(await pageText(browser), /signature check failed/);
    await screenshot(browser, 'update-failed-dark.png');
    await setTheme(browser, 'light');
    await screenshot(browser, 'update-failed-light.png');
    assert.ok(readFileSync(program).equals(original), 'the program file is byte for byte unchanged');
    assert.equal(existsSync(marker()), false, 'nothing was started');
  });

  test('a valid signed release is installed and started in place of the program', async () => {
    publish({ artifact: release() });
    browser = await restartPage(browser, { token, theme: 'light', provider: 'anthropic' });
    const button = await browser.$('button=Update and restart app');
    await button.waitForDisplayed({ timeout: 15000 });
    await screenshot(browser, 'update-banner-light.png');

    await button.click();
    // The program restarts into the new version, which records its start.
    const started = await waitFor(() => existsSync(marker()) && readFileSync(marker(), 'utf8'), {
      what: 'the new version to start',
      timeoutMs: 30000,
    });
    assert.match(started, /^0\.3\.0 /, 'the restarted program is the new version');
    assert.equal(readFileSync(program, 'utf8'), release(), 'the installed program is the release');
    await browser.deleteSession().catch(() => {});
    browser = null;
  });

  test('a newer build of the program is installed and comes back reporting its version', async () => {
    // The development build with its version stamp raised to 0.2.95 stands
    // for the next release.
    const build = readFileSync(binary);
    const stamp = 'veltrane-chess-coach version 0.2.94\0';
    const next = Buffer.from(build);
    for (let at = build.indexOf(stamp); at >= 0; at = build.indexOf(stamp, at + 1)) {
      next.write('veltrane-chess-coach version 0.2.95', at, 'latin1');
    }
    assert.ok(!next.equals(build), 'the build carries its version stamp');
    reinstallDevelopmentBuild();
    publish({ artifact: next, version: '0.2.95' });

    browser = await rootView(await openSession(driver, { program }));
    assert.equal(browser.capabilities.browserVersion, '0.2.94');
    const running = new Set(runningPrograms());
    browser = await restartPage(browser, { token, theme: 'dark', provider: 'anthropic' });
    const button = await browser.$('button=Update and restart app');
    await button.waitForDisplayed({ timeout: 15000 });
    await button.click();

    // The old program starts the new file, then ends.
    const started = await waitFor(
      () => {
        const fresh = runningPrograms().filter((pid) => !running.has(pid));
        return fresh.length > 0 && fresh;
      },
      { what: 'the new version to start', timeoutMs: 60000 },
    );
    restarted.push(...started);
    assert.ok(readFileSync(program).equals(next), 'the installed program is the new build');
    await browser.deleteSession().catch(() => {});
    for (const pid of started) process.kill(pid, 'SIGTERM');

    // Started again, it reports the new version to the driver and to the page.
    browser = await rootView(await openSession(driver, { program }));
    try {
      assert.equal(browser.capabilities.browserVersion, '0.2.95');
      assert.equal(await browser.execute(() => window.__host.invoke('app:version')), '0.2.95');
    } finally {
      await browser.deleteSession().catch(() => {});
      browser = null;
    }
  });

  test('a raised minimum version shows the update-required screen when signed out', async () => {
    await browser?.deleteSession().catch(() => {});
    reinstallDevelopmentBuild();
    publish({ artifact: release(), minimum: '0.3.0' });
    browser = await rootView(await openSession(driver, { program }));
    for (const theme of ['dark', 'light']) {
      browser = await restartPage(browser, { theme, provider: 'anthropic' });
      await waitFor(async () => (await pageText(browser)).includes('Update required'), { what: 'the update-required screen' });
      const text = await pageText(browser);
      for (const expected of ['A new version is required to continue using the app.', 'Your version', 'v0.2.94', 'Required version', 'v0.3.0', 'Update app']) {
        assert.ok(text.includes(expected), `the screen shows "${expected}"`);
      }
      assert.equal(await browser.$('input[placeholder="Email"]').isExisting(), false, 'no sign-in screen behind it');
      await screenshot(browser, `update-required-${theme}.png`);
    }
  });
});
