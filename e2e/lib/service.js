// The local coaching service, reached directly by the tests (VCC_SERVICE_URL) to
// set up accounts and data the way the program would find them.
import assert from 'node:assert/strict';
import { startAutomation } from './driver.js';
import { waitFor } from './env.js';

export const serviceUrl = process.env.VCC_SERVICE_URL;

// A JSON request; fails the test on any answer outside 200–299.
export async function serviceApi(path, { token, method = 'GET', body } = {}) {
  const res = await fetch(`${serviceUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${path}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

// A new account of a returning user: the first-run wizard would otherwise cover the screens.
export async function registerReturningUser(prefix) {
  const email = `${prefix}-${Date.now()}@example.com`;
  const { access_token: token } = await serviceApi('/auth/register', {
    method: 'POST',
    body: { email, password: 'a long enough password' },
  });
  await serviceApi('/auth/me', { token, method: 'PUT', body: { show_onboarding_wizard: false } });
  return token;
}

// The program started under automation and signed in as a new returning user, through the
// sign-in app link; resolves once the page has stored the token.
export async function startSignedIn(prefix) {
  const token = await registerReturningUser(prefix);
  const app = await startAutomation({ link: `orvalis://auth?token=${encodeURIComponent(token)}` });
  await waitFor(
    () => app.browser.execute(() => localStorage.getItem('chess-coach-desktop-store')?.includes('"token":"') ?? false),
    { what: 'signed in' },
  );
  return { app, token };
}
