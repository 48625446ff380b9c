// The program started directly (no WebDriver), as a user would, and its
// windows as the X server and the window manager see them.
import { binary, productName, waitFor } from './env.js';
import { x11 } from './display.js';
import { start } from './processes.js';

export function launchApp(screen, args = []) {
  return start(binary, args, { env: screen.env, logPrefix: 'app' });
}

// Visible top-level windows titled with the product name, with their owners.
export function appWindows(screen) {
  let ids = [];
  try {
    ids = x11(screen.env, 'xdotool', ['search', '--onlyvisible', '--name', `^${productName}$`]).split('\n');
  } catch {
    return []; // xdotool exits non-zero when nothing matches
  }
  return ids.filter(Boolean).map((id) => ({
    id,
    pid: Number(x11(screen.env, 'xdotool', ['getwindowpid', id])),
  }));
}

// The pop-up menus a process has on screen (GTK maps one window per menu).
export function popupMenus(screen, pid) {
  let ids = [];
  try {
    ids = x11(screen.env, 'xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).split('\n');
  } catch {
    return [];
  }
  return ids.filter((id) => {
    try {
      return x11(screen.env, 'xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).includes('_NET_WM_WINDOW_TYPE_POPUP_MENU');
    } catch {
      return false; // the window went away meanwhile
    }
  });
}

// A click of `button` at a point of the window's inside.
export function clickAt(screen, id, x, y, button = 1) {
  x11(screen.env, 'xdotool', ['mousemove', '--window', id, String(Math.round(x)), String(Math.round(y)), 'click', String(button)]);
}

export function pressKey(screen, key) {
  x11(screen.env, 'xdotool', ['key', key]);
}

export function waitForWindowOf(screen, pid) {
  return waitFor(() => appWindows(screen).find((w) => w.pid === pid), { what: `a window of process ${pid}` });
}

export function windowGeometry(screen, id) {
  const info = x11(screen.env, 'xwininfo', ['-id', id]);
  const field = (name) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(info)[1]);
  return { width: field('Width'), height: field('Height') };
}

export function activeWindow(screen) {
  return x11(screen.env, 'xdotool', ['getactivewindow']);
}

export function sizeHints(screen, id) {
  return x11(screen.env, 'xprop', ['-id', id, 'WM_NORMAL_HINTS']);
}

// Asks the window manager to close the window, as the title bar's close
// button or Alt+F4 would.
export function closeLikeUser(screen, id) {
  x11(screen.env, 'xdotool', ['windowactivate', '--sync', id, 'key', 'alt+F4']);
}
