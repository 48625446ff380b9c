// Paths and the process environment shared by the end-to-end helpers.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const binary = resolve(repoRoot, process.env.VCC_BINARY ?? 'build/veltrane-chess-coach');
export const artifactsDir = join(repoRoot, 'e2e/artifacts');
export const productName = 'Veltrane Chess Coach';

// Display numbers and ports of this harness.
export const RANGE = { first: 9100, last: 9199 };

export function artifactPath(name) {
  mkdirSync(artifactsDir, { recursive: true });
  return join(artifactsDir, name);
}

// A throw-away home folder, so the web view's storage starts empty and no
// session bus or accessibility daemon outlives a test.
export function isolatedEnv(display) {
  const home = mkdtempSync(join(tmpdir(), 'vcc-e2e-home-'));
  const env = {
    ...process.env,
    DISPLAY: `:${display}`,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_RUNTIME_DIR: home,
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
    NO_AT_BRIDGE: '1',
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  return { env, cleanup: () => rmSync(home, { recursive: true, force: true }) };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `check` until it returns a truthy value or `timeoutMs` passes.
export async function waitFor(check, { timeoutMs = 10000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(intervalMs);
  }
}
