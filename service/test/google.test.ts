import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { checkIdentitySecret, createConsent, identityForEmail, peekConsent, renewConsent } from '../src/auth/googleStandIn.js';
import { RateLimiter } from '../src/auth/rateLimit.js';
import { createUser, setGoogleIdentity } from '../src/data/users.js';
import { startService, type TestService } from './support/service.js';

/** The stand-in password the tests give every address unless a case says otherwise. */
const SECRET = 'stand-in secret';

let svc: TestService;
beforeAll(async () => {
  svc = await startService();
  // These cases start many sign-ins from one address within a minute; the limit itself is tested on its own.
  svc.app.context.authorizeLimiter = new RateLimiter({ limit: 10_000, windowMs: 60_000 });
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
  return formState(html);
}

/** The state a consent form carries. */
const formState = (html: string) => /name="state" value="([^"]+)"/.exec(html)![1];

async function confirm(state: string, email: string, secret: string | null = SECRET) {
  const res = await fetch(`${svc.base}/auth/google/consent`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ state, email, ...(secret === null ? {} : { secret }) }),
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

async function linkGrant(email: string, secret = SECRET): Promise<string> {
  const done = await confirm(await startConsent('desktop-link'), email, secret);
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
    expect((await confirm(formState(res.html), 'fixed@gmail.com')).status).toBe(303);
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

describe('Google stand-in identities', () => {
  const signIn = async (email: string, secret: string | null) => confirm(await startConsent('desktop'), email, secret);

  it('gives a new address the password of its first use and asks for it ever after', async () => {
    const email = 'first.use@gmail.com';
    const first = await signIn(email, 'chosen secret');
    expect(first.status).toBe(303);
    const owner = tokenOf(first.location, 'auth');

    it_refuses: for (const [secret, status, message] of [
      [null, 422, 'Enter the password for this Google address.'],
      ['', 422, 'Enter the password for this Google address.'],
      ['chosen secreT', 401, 'Incorrect password for this Google address.'],
      ['another secret', 401, 'Incorrect password for this Google address.'],
    ] as const) {
      const refused = await signIn(email, secret);
      expect(refused.status, `secret ${secret}`).toBe(status);
      expect(refused.location).toBeNull();
      expect(refused.html).toContain(message);
      continue it_refuses;
    }
    const again = await signIn(email.toUpperCase(), 'chosen secret');
    expect((await svc.call('GET', '/auth/me', { token: tokenOf(again.location, 'auth') })).body.email).toBe(email);
    expect((await svc.call('GET', '/auth/me', { token: owner })).status).toBe(200);
  });

  it('refuses a first password that is too short and claims nothing', async () => {
    const res = await signIn('short@gmail.com', 'short');
    expect(res.status).toBe(422);
    expect(res.html).toContain('choose a password of 8 to 256 characters');
    expect((await signIn('short@gmail.com', 'long enough now')).status).toBe(303);
  });

  it.each([
    ['a wrong password', 'wrong secret', 401, 'its address'],
    ['no password', null, 422, 'its address'],
    ['a malformed address', 'right secret', 422, 'not an address'],
  ] as const)('uses the state up on %s and carries on under a new one, for the same sign-in', async (_case, secret, status, typed) => {
    const email = `retry.${status}.${secret?.length ?? 0}@gmail.com`;
    await signIn(email, 'right secret');
    for (const source of ['desktop', 'desktop-link'] as const) {
      const state = await startConsent(source);
      const refused = await confirm(state, typed === 'its address' ? email : typed, secret);
      expect(refused.status).toBe(status);
      const next = formState(refused.html);
      expect(next).not.toBe(state);
      // The old state is gone: neither the right password nor another look at the page gets past it.
      expect((await confirm(state, email, 'right secret')).status).toBe(400);
      expect((await fetch(`${svc.base}/auth/google/consent?state=${encodeURIComponent(state)}`)).status).toBe(400);
      // The new one goes on with the same sign-in, once.
      const done = await confirm(next, email, 'right secret');
      expect(done.status).toBe(303);
      tokenOf(done.location, source === 'desktop' ? 'auth' : 'auth-link');
      expect((await confirm(next, email, 'right secret')).status).toBe(400);
    }
  });

  it('answers several forms sent at once with one state only once', async () => {
    await signIn('racer@gmail.com', 'right secret');
    const state = await startConsent('desktop');
    const answers = await Promise.all(['guess one', 'guess two', 'right secret', 'guess four'].map((secret) => confirm(state, 'racer@gmail.com', secret)));
    expect(answers.filter((a) => a.status !== 400)).toHaveLength(1);
  });

  it('keeps the end of life of the sign-in on a renewed state', async () => {
    const old = Date.now() - 9 * 60 * 1000;
    const state = createConsent(svc.db, 'desktop', old);
    const renewed = renewConsent(svc.db, state, old + 1000)!;
    expect(renewed.source).toBe('desktop');
    expect(peekConsent(svc.db, renewed.state, old + 10 * 60 * 1000)).toBe('desktop');
    expect(peekConsent(svc.db, renewed.state, old + 10 * 60 * 1000 + 1)).toBeNull();
  });

  it('stops guessing an address\'s password after ten tries a minute', async () => {
    await signIn('guessed@gmail.com', 'right secret');
    const statuses: number[] = [];
    for (let i = 0; i < 11; i++) statuses.push((await signIn('guessed@gmail.com', `guess ${i}xx`)).status);
    expect(statuses.slice(0, 9).every((s) => s === 401)).toBe(true);
    const last = await signIn('guessed@gmail.com', 'right secret');
    expect(last.status).toBe(429);
    expect(last.html).toContain('Too many attempts for this address');
  });

  it('does not let someone who knows a linked address take over the account', async () => {
    // The owner links a new address from Settings; its first use there sets its password.
    const ownerToken = await svc.signUp('victim@example.com', 'password1');
    await svc.call('POST', '/auth/google/link/complete', { token: ownerToken, body: { google_jwt: await linkGrant('victim.g@gmail.com', 'owner secret') } });

    const attacker = await signIn('victim.g@gmail.com', 'attacker secret');
    expect(attacker.status).toBe(401);
    expect(attacker.location).toBeNull();
    const linkAttempt = await confirm(await startConsent('desktop-link'), 'victim.g@gmail.com', 'attacker secret');
    expect(linkAttempt.status).toBe(401);

    const owner = await signIn('victim.g@gmail.com', 'owner secret');
    expect((await svc.call('GET', '/auth/me', { token: tokenOf(owner.location, 'auth') })).body.email).toBe('victim@example.com');
  });

  it('leaves an address unclaimed when the sign-in is refused for an existing password account', async () => {
    await svc.signUp('holder@example.com', 'password1');
    expect((await signIn('holder@example.com', 'squatter secret')).status).toBe(409);
    const token = await svc.call('POST', '/auth/login', { body: { email: 'holder@example.com', password: 'password1' } });
    const grant = await linkGrant('holder@example.com', 'holder secret');
    expect((await svc.call('POST', '/auth/google/link/complete', { token: token.body.access_token, body: { google_jwt: grant } })).status).toBe(204);
  });

  it('does not let the first comer choose the password of an address connected before addresses had one', async () => {
    const ownerToken = await svc.signUp('early@example.com', 'password1');
    const early = identityForEmail('early.g@gmail.com');
    setGoogleIdentity(svc.db, svc.userId(ownerToken), early);

    for (const source of ['desktop', 'desktop-link'] as const) {
      const res = await confirm(await startConsent(source), early.email, 'squatter secret');
      expect(res.status).toBe(409);
      expect(res.location).toBeNull();
      expect(res.html).toContain('Sign in with your e-mail and password, disconnect Google in Settings, then connect it again.');
    }
    expect(await checkIdentitySecret(svc.db, early.subject, 'squatter secret')).toBe('new');

    // The owner does as told, and the address has the owner's password from then on.
    expect((await svc.call('DELETE', '/auth/google/unlink', { token: ownerToken })).status).toBe(200);
    const grant = await linkGrant(early.email, 'owner secret');
    expect((await svc.call('POST', '/auth/google/link/complete', { token: ownerToken, body: { google_jwt: grant } })).status).toBe(204);
    expect((await signIn(early.email, 'squatter secret')).status).toBe(401);
    const owner = await signIn(early.email, 'owner secret');
    expect((await svc.call('GET', '/auth/me', { token: tokenOf(owner.location, 'auth') })).body.email).toBe('early@example.com');
  });

  it("asks for a code sent to the account's own address before anyone claims an address connected to an account without a password", async () => {
    const early = identityForEmail('pre.password@gmail.com');
    const account = createUser(svc.db, { email: 'pre.password@example.com', passwordHash: null, google: early });
    const codes = () => svc.app.context.outbox.messagesTo(account.email).map((m) => /code on the sign-in page: (\d{8})/.exec(m.text)![1]);
    const send = async (state: string, secret: string, code?: string) => {
      const res = await fetch(`${svc.base}/auth/google/consent`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ state, email: early.email, secret, ...(code === undefined ? {} : { code }) }),
        redirect: 'manual',
      });
      return { status: res.status, location: res.headers.get('location'), html: await res.text() };
    };

    // Knowing the address gets a squatter a form asking for a code it never sees.
    const asked = await send(await startConsent('desktop'), 'squatter secret');
    expect([asked.status, asked.location]).toEqual([200, null]);
    expect(asked.html).toContain('name="code"');
    expect(asked.html).toContain('p***@example.com');
    expect(asked.html).not.toContain(account.email);
    expect(codes()).toHaveLength(1);
    let html = asked.html;
    for (const wrong of ['00000000', '', 'not a code']) {
      const refused = await send(formState(html), 'squatter secret', wrong);
      expect(refused.location).toBeNull();
      expect(refused.html).toContain('name="code"');
      html = refused.html;
    }
    expect(await checkIdentitySecret(svc.db, early.subject, 'squatter secret')).toBe('new');

    // The account's owner reads the message and claims the address with the code.
    const asOwner = await send(await startConsent('desktop'), 'owner secret');
    const code = codes().at(-1)!;
    expect(code).toMatch(/^\d{8}$/);
    const done = await send(formState(asOwner.html), 'owner secret', code);
    expect(done.status).toBe(303);
    expect(svc.userId(tokenOf(done.location, 'auth'))).toBe(account.id);
    expect(await checkIdentitySecret(svc.db, early.subject, 'owner secret')).toBe('match');
    // From then on the address's password is enough, and the code cannot be used again.
    expect((await signIn(early.email, 'owner secret')).status).toBe(303);
    expect((await send(await startConsent('desktop'), 'owner secret', code)).status).toBe(303);
    expect((await signIn(early.email, 'squatter secret')).status).toBe(401);
  });

  it('lets a consent state expire', async () => {
    const old = Date.now() - 11 * 60 * 1000;
    const state = createConsent(svc.db, 'desktop', old - 1);
    expect(peekConsent(svc.db, state, old)).toBe('desktop');
    expect(peekConsent(svc.db, state)).toBeNull();
    expect((await confirm(state, 'late@gmail.com')).status).toBe(400);
  });
});
