// Accounts under careless and concurrent use: one address in any Unicode form, one winner among
// simultaneous password changes, tokens that end, the bearer scheme in any case, and a bound on
// Google sign-ins started by one client.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { identityForEmail } from '../src/auth/googleStandIn.js';
import { TOKEN_LIFETIME_MS } from '../src/data/users.js';
import { startService, type TestService } from './support/service.js';

let svc: TestService;
beforeAll(async () => {
  svc = await startService();
});
afterAll(() => svc.close());

describe('one address in any Unicode form is one account', () => {
  it.each([
    ['composed and decomposed é', 'jos\u00e9@example.com', 'jose\u0301@example.com'],
    ['the Kelvin sign and K', '\u212aate@example.com', 'kate@example.com'],
    ['the ligature ﬁ and fi', '\ufb01sh@example.com', 'FISH@example.com'],
    ['capital and small accented letters', '\u00c9LISE@example.com', '\u00e9lise@example.com'],
  ])('%s', async (_, first, second) => {
    const token = await svc.signUp(first, 'password one');
    const again = await svc.call('POST', '/auth/register', { body: { email: second, password: 'password two' } });
    expect(again.status).toBe(409);
    const login = await svc.call('POST', '/auth/login', { body: { email: second, password: 'password one' } });
    expect(login.status).toBe(200);
    expect(svc.userId(login.body.access_token)).toBe(svc.userId(token));
    // The Google stand-in names the same identity for both forms.
    expect(identityForEmail(second).subject).toBe(identityForEmail(first).subject);
  });
});

describe('password changes sent at once', () => {
  it('lets one win and refuses the others, whose current password no longer matches', async () => {
    const email = 'racer@example.com';
    const token = await svc.signUp(email, 'first password');
    const candidates = ['second password', 'third password', 'fourth password'];
    const answers = await Promise.all(
      candidates.map((new_password) => svc.call('PUT', '/auth/password', { token, body: { current_password: 'first password', new_password } })),
    );
    const won = answers.flatMap((a, i) => (a.status === 204 ? [candidates[i]] : []));
    expect(won).toHaveLength(1);
    for (const refused of answers.filter((a) => a.status !== 204)) {
      expect(refused.status).toBe(400);
      expect(refused.body.detail).toBe('Current password is incorrect');
    }
    for (const password of ['first password', ...candidates]) {
      const login = await svc.call('POST', '/auth/login', { body: { email, password } });
      expect(login.status, password).toBe(password === won[0] ? 200 : 401);
    }
  });
});

describe('access tokens', () => {
  const age = (token: string, ms: number) =>
    svc.db.prepare('UPDATE access_tokens SET created_at = ? WHERE user_id = ?').run(new Date(Date.now() - ms).toISOString(), svc.userId(token));

  it.each([
    ['a day before its end', TOKEN_LIFETIME_MS - 24 * 3600_000, 200],
    ['past its lifetime', TOKEN_LIFETIME_MS + 1000, 401],
  ])('signs in with a token %s', async (_, ms, status) => {
    const token = await svc.signUp();
    const userId = svc.userId(token);
    age(token, ms);
    const me = await svc.call('GET', '/auth/me', { token });
    expect(me.status).toBe(status);
    const left = svc.db.prepare('SELECT count(*) AS n FROM access_tokens WHERE user_id = ?').get(userId) as { n: number };
    expect(left.n).toBe(status === 200 ? 1 : 0);
  });

  it.each([
    ['Bearer', 200],
    ['bearer', 200],
    ['BEARER', 200],
    ['bEaReR', 200],
    ['Basic', 401],
    ['Bearer:', 401],
  ])('reads the scheme %s', async (scheme, status) => {
    const token = await svc.signUp();
    const me = await svc.call('GET', '/auth/me', { headers: { Authorization: `${scheme} ${token}` } });
    expect(me.status).toBe(status);
  });
});

describe('Google sign-ins started by one client', () => {
  it('are limited per minute, so pending consents cannot pile up', async () => {
    const fresh = await startService();
    try {
      const pending = () => (fresh.db.prepare('SELECT count(*) AS n FROM google_consents').get() as { n: number }).n;
      const statuses: number[] = [];
      for (let i = 0; i < 25; i++) statuses.push((await fresh.call('GET', '/auth/google/authorize?source=desktop')).status);
      expect(statuses.slice(0, 20)).toEqual(Array(20).fill(200));
      expect(statuses.slice(20)).toEqual(Array(5).fill(429));
      const limited = await fresh.call('GET', '/auth/google/authorize?source=desktop');
      expect(limited.body.detail).toMatch(/^Too many Google sign-ins started\. Please try again in \d+ seconds\.$/);
      expect(Number(limited.headers.get('retry-after'))).toBeGreaterThan(0);
      expect(pending()).toBe(20);
    } finally {
      await fresh.close();
    }
  });
});
