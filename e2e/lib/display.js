// A private X display (Xvfb) with a light window manager (openbox), so the
// window has decorations, size hints are honoured and closing behaves as on
// a desktop.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';

import { RANGE, isolatedEnv, waitFor } from './env.js';
import { start, stop } from './processes.js';

function freeDisplay() {
  for (let n = RANGE.first; n <= RANGE.last; n++) {
    if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  }
  throw new Error('no free display number');
}

export function x11(env, command, args) {
  return execFileSync(command, args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
}

export async function startDisplay({ width = 1600, height = 1000 } = {}) {
  const display = freeDisplay();
  const { env, cleanup } = isolatedEnv(display);
  const xvfb = start('Xvfb', [`:${display}`, '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    env,
    logPrefix: 'xvfb',
  });
  const answers = (args) => {
    try {
      return x11(env, 'xprop', args);
    } catch {
      return '';
    }
  };
  // The socket appears before the server accepts clients: wait for an answer.
  await waitFor(() => existsSync(`/tmp/.X11-unix/X${display}`) && answers(['-root']) !== '', { what: 'Xvfb' });
  let wm = start('openbox', ['--sm-disable'], { env, logPrefix: 'openbox' });
  await waitFor(
    () => {
      // A window manager that gave up at start (it happens on a busy machine) is started again.
      if (wm.child.exitCode !== null) wm = start('openbox', ['--sm-disable'], { env, logPrefix: 'openbox' });
      return answers(['-root', '_NET_SUPPORTING_WM_CHECK']).includes('window id');
    },
    { what: 'openbox', timeoutMs: 20000 },
  );
  return {
    display,
    env,
    async stop() {
      await stop(wm);
      await stop(xvfb);
      cleanup();
    },
  };
}
