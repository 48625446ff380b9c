import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService, type TestService } from './support/service.js';

let svc: TestService;
beforeAll(async () => {
  svc = await startService();
});
afterAll(() => svc.close());

/** Opens the consent page for `source` and returns the state its form carries. */
async function startConsent(source: 'desktop' | 'desktop-link'): Promise<string> {
  const authorize = await svc.call('GET', `/auth/google/authorize?source=${source}`);
  expect(authorize.status).toBe(200);
  const url = new URL(authorize.body.url);
  expect(url.origin).toBe(new URL(svc.base).origin);
  const page = await fetch(url);
  expect(page.status).toBe(200);
  const html = await page.text();
  expect(html).toContain('Local stand-in');
  return /name="state" value="([^"]+)"/.exec(html)![1];
}

async function confirm(state: string, email: string) {
  const res = await fetch(`${svc.base}/auth/google/consent`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ state, email }),
    redirect: 'manual',
  });
  return { status: res.status, location: res.headers.get('location'), html: await res.text() };
}

function tokenOf(location: string | null, host: 'auth' | 'auth-link'): string {
  const url = new URL(location!);
  expect(url.protocol).toBe('orvalis:');
  expect(url.host).toBe(host);
  return url.searchParams.get('token')!;
}

async function linkGrant(email: string): Promise<string> {
  const done = await confirm(await startConsent('desktop-link'), email);
  expect(done.status).toBe(303);
  return tokenOf(done.location, 'auth-link');
}

describe('Google sign-in stand-in', () => {
  it('signs a new Google user in, then signs the same user in again', async () => {
    const first = await confirm(await startConsent('desktop'), 'Gina@gmail.com');
    expect(first.status).toBe(303);
    const token = tokenOf(first.location, 'auth');
    const me = await svc.call('GET', '/auth/me', { token });
    expect(me.body).toMatchObject({ email: 'Gina@gmail.com', has_google: true, has_password: false, show_onboarding_wizard: true });

    const again = await confirm(await startConsent('desktop'), 'gina@gmail.com');
    const second = tokenOf(again.location, 'auth');
    expect((await svc.call('GET', '/auth/me', { token: second })).body.email).toBe('Gina@gmail.com');
  });

  it('does not sign into an existing password account on the stand-in page alone', async () => {
    await svc.signUp('owner@example.com', 'password1');
    const res = await confirm(await startConsent('desktop'), 'owner@example.com');
    expect(res.status).toBe(409);
    expect(res.location).toBeNull();
    expect(res.html).toContain('Sign in with your e-mail and password, then connect Google in Settings');
  });

  it('uses each consent state once and refuses unknown ones', async () => {
    const state = await startConsent('desktop');
    expect((await confirm(state, 'once@gmail.com')).status).toBe(303);
    expect((await confirm(state, 'once@gmail.com')).status).toBe(400);
    expect((await fetch(`${svc.base}/auth/google/consent?state=made-up`)).status).toBe(400);
  });

  it('shows the form again for a malformed address and escapes what was typed', async () => {
    const state = await startConsent('desktop');
    const res = await confirm(state, '<script>x</script>');
    expect(res.status).toBe(422);
    expect(res.html).toContain('&lt;script&gt;x&lt;/script&gt;');
    expect(res.html).not.toContain('<script>');
    expect((await confirm(state, 'fixed@gmail.com')).status).toBe(303);
  });

  it('refuses an unknown source', async () => {
    const res = await svc.call('GET', '/auth/google/authorize?source=web');
    expect(res.status).toBe(422);
  });
});

describe('Google linking', () => {
  it('links, then signs in with Google too, then unlinks while a password remains', async () => {
    const token = await svc.signUp('linker@example.com', 'password1');
    const grant = await linkGrant('linker.g@gmail.com');
    expect((await svc.call('POST', '/auth/google/link/complete', { token, body: { google_jwt: grant } })).status).toBe(204);
    expect((await svc.call('GET', '/auth/me', { token })).body.has_google).toBe(true);

    const viaGoogle = tokenOf((await confirm(await startConsent('desktop'), 'linker.g@gmail.com')).location, 'auth');
    expect((await svc.call('GET', '/auth/me', { token: viaGoogle })).body.email).toBe('linker@example.com');

    const unlinked = await svc.call('DELETE', '/auth/google/unlink', { token });
    expect(unlinked.status).toBe(200);
    expect(unlinked.body).toMatchObject({ has_google: false, has_password: true });
  });

  it.each([
    ['a grant used twice', async () => {
      const grant = await linkGrant('twice@gmail.com');
      await svc.call('POST', '/auth/google/link/complete', { token: await svc.signUp(), body: { google_jwt: grant } });
      return grant;
    }, 400],
    ['a made-up grant', async () => 'not-a-grant', 400],
    ['a Google account already linked to someone else', async () => {
      await svc.call('POST', '/auth/google/link/complete', { token: await svc.signUp(), body: { google_jwt: await linkGrant('shared@gmail.com') } });
      return linkGrant('shared@gmail.com');
    }, 409],
  ])('refuses to complete a link with %s', async (_case, makeGrant, status) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/auth/google/link/complete', { token, body: { google_jwt: await makeGrant() } });
    expect(res.status).toBe(status);
    expect(typeof res.body.detail).toBe('string');
    expect((await svc.call('GET', '/auth/me', { token })).body.has_google).toBe(false);
  });

  it('never leaves an account without a way to sign in', async () => {
    const token = tokenOf((await confirm(await startConsent('desktop'), 'only.google@gmail.com')).location, 'auth');
    const refused = await svc.call('DELETE', '/auth/google/unlink', { token });
    expect(refused.status).toBe(400);
    expect((await svc.call('GET', '/auth/me', { token })).body.has_google).toBe(true);

    // A Google-only account sets a first password without a current one, and may then unlink.
    expect((await svc.call('PUT', '/auth/password', { token, body: { new_password: 'first password' } })).status).toBe(204);
    expect((await svc.call('DELETE', '/auth/google/unlink', { token })).body).toMatchObject({ has_google: false, has_password: true });
    const noGoogle = await svc.call('DELETE', '/auth/google/unlink', { token });
    expect(noGoogle.status).toBe(400);
  });
});
