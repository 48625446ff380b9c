import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService, type TestService } from './support/service.js';

let svc: TestService;
beforeAll(async () => {
  svc = await startService({ minDesktopVersion: '0.3.0', desktopVersion: '0.4.1' });
});
afterAll(() => svc.close());

describe('registration and sign-in', () => {
  it('registers, signs in with the same password and reads a fresh profile', async () => {
    const reg = await svc.call('POST', '/auth/register', { body: { email: 'New.Player@Example.com', password: 'long enough' } });
    expect(reg.status).toBe(200);
    expect(reg.body.access_token).toMatch(/^[A-Za-z0-9_-]{43}$/);

    const login = await svc.call('POST', '/auth/login', { body: { email: 'new.player@example.com', password: 'long enough' } });
    expect(login.status).toBe(200);
    expect(login.body.access_token).not.toBe(reg.body.access_token);

    for (const token of [reg.body.access_token, login.body.access_token]) {
      const me = await svc.call('GET', '/auth/me', { token });
      expect(me.body).toEqual({
        email: 'New.Player@Example.com',
        has_password: true,
        has_google: false,
        discord_bot_enabled: true,
        lichess_usernames: [],
        chessdotcom_usernames: [],
        subscribed_lichess_usernames: [],
        subscribed_chessdotcom_usernames: [],
        show_onboarding_wizard: true,
      });
    }
  });

  it('keeps no password or token in clear in the database', async () => {
    const token = await svc.signUp('stored@example.com', 'secret phrase 42');
    const user = svc.db.prepare('SELECT * FROM users WHERE email = ?').get('stored@example.com') as Record<string, unknown>;
    expect(String(user.password_hash)).toMatch(/^scrypt\$16384\$8\$1\$/);
    expect(JSON.stringify(user)).not.toContain('secret phrase 42');
    const tokens = svc.db.prepare('SELECT hex(token_hash) AS h FROM access_tokens WHERE user_id = ?').all(user.id) as { h: string }[];
    expect(tokens).toHaveLength(1);
    expect(tokens[0].h).not.toContain(Buffer.from(token).toString('hex').toUpperCase());
  });

  it.each([
    ['register', 'duplicate address (any case)', { email: 'DUP@example.com', password: 'password1' }, 409, 'An account with this email already exists'],
    ['register', 'malformed address', { email: 'not-an-address', password: 'password1' }, 422, 'Enter a valid e-mail address'],
    ['register', 'short password', { email: 'short@example.com', password: 'short' }, 422, 'Password must be at least 8 characters'],
    ['register', 'missing password', { email: 'x@example.com' }, 422, 'Field required'],
    ['register', 'password of the wrong type', { email: 'x@example.com', password: 12345678 }, 422, 'Input should be a valid string'],
    ['login', 'wrong password', { email: 'dup@example.com', password: 'password2' }, 401, 'Incorrect email or password'],
    ['login', 'unknown address', { email: 'nobody@example.com', password: 'password1' }, 401, 'Incorrect email or password'],
  ])('%s refuses a %s', async (endpoint, _case, body, status, message) => {
    await svc.call('POST', '/auth/register', { body: { email: 'dup@example.com', password: 'password1' } });
    const res = await svc.call('POST', `/auth/${endpoint}`, { body });
    expect(res.status).toBe(status);
    const detail = res.body.detail;
    expect(typeof detail === 'string' ? detail : detail[0].msg).toBe(message);
  });

  it('answers 429 with a detail text when one address signs in too fast, without touching other addresses', async () => {
    await svc.signUp('busy@example.com', 'password1');
    const statuses: number[] = [];
    for (let i = 0; i < 11; i++) {
      statuses.push((await svc.call('POST', '/auth/login', { body: { email: 'BUSY@example.com', password: 'wrong one' } })).status);
    }
    expect(statuses.slice(0, 9).every((s) => s === 401)).toBe(true);
    const limited = await svc.call('POST', '/auth/login', { body: { email: 'busy@example.com', password: 'password1' } });
    expect(limited.status).toBe(429);
    expect(limited.body.detail).toMatch(/^Too many sign-in attempts/);
    expect(Number(limited.headers.get('retry-after'))).toBeGreaterThan(0);
    await svc.signUp('calm@example.com', 'password1');
    expect((await svc.call('POST', '/auth/login', { body: { email: 'calm@example.com', password: 'password1' } })).status).toBe(200);
  });

  it.each([
    ['no header', undefined],
    ['an unknown token', 'Bearer AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'],
    ['a malformed header', 'Bearer a b c'],
    ['another scheme', 'Basic dXNlcjpwYXNz'],
  ])('answers 401 for %s', async (_case, authorization) => {
    const res = await svc.call('GET', '/auth/me', { headers: authorization ? { Authorization: authorization } : {} });
    expect(res.status).toBe(401);
    expect(res.body.detail).toBe('Not authenticated');
  });
});

describe('profile', () => {
  it('updates flags and whole lists, keeps what was not sent, and drops case duplicates', async () => {
    const token = await svc.signUp();
    const first = await svc.call('PUT', '/auth/me', {
      token,
      body: { lichess_usernames: ['Magnus', 'magnus', ' Hikaru '], show_onboarding_wizard: false },
    });
    expect(first.status).toBe(200);
    expect(first.body.lichess_usernames).toEqual(['Magnus', 'Hikaru']);
    expect(first.body.show_onboarding_wizard).toBe(false);

    const second = await svc.call('PUT', '/auth/me', {
      token,
      body: { discord_bot_enabled: false, subscribed_chessdotcom_usernames: ['GothamChess'] },
    });
    expect(second.body).toMatchObject({
      discord_bot_enabled: false,
      show_onboarding_wizard: false,
      lichess_usernames: ['Magnus', 'Hikaru'],
      subscribed_chessdotcom_usernames: ['GothamChess'],
    });
    const cleared = await svc.call('PUT', '/auth/me', { token, body: { lichess_usernames: [] } });
    expect(cleared.body.lichess_usernames).toEqual([]);
    expect((await svc.call('GET', '/auth/me', { token })).body).toEqual(cleared.body);
  });

  it.each([
    [{ lichess_usernames: 'Magnus' }, ['body', 'lichess_usernames'], 'Input should be a valid list'],
    [{ lichess_usernames: ['ok', 7] }, ['body', 'lichess_usernames', 1], 'Input should be a valid string'],
    [{ discord_bot_enabled: 'yes' }, ['body', 'discord_bot_enabled'], 'Input should be a valid boolean'],
  ])('refuses %j with a validation list', async (body, loc, msg) => {
    const token = await svc.signUp();
    const res = await svc.call('PUT', '/auth/me', { token, body });
    expect(res.status).toBe(422);
    expect(res.body.detail).toEqual([expect.objectContaining({ loc, msg })]);
  });
});

describe('password and e-mail changes', () => {
  it('changes the password, revokes the other sessions and keeps the current one', async () => {
    const current = await svc.signUp('changer@example.com', 'old password');
    const other = (await svc.call('POST', '/auth/login', { body: { email: 'changer@example.com', password: 'old password' } })).body.access_token;
    const res = await svc.call('PUT', '/auth/password', { token: current, body: { current_password: 'old password', new_password: 'new password' } });
    expect(res.status).toBe(204);
    expect((await svc.call('GET', '/auth/me', { token: current })).status).toBe(200);
    expect((await svc.call('GET', '/auth/me', { token: other })).status).toBe(401);
    expect((await svc.call('POST', '/auth/login', { body: { email: 'changer@example.com', password: 'old password' } })).status).toBe(401);
    expect((await svc.call('POST', '/auth/login', { body: { email: 'changer@example.com', password: 'new password' } })).status).toBe(200);
  });

  it.each([
    ['a wrong current password (400, not 401, so the app does not sign out)', { current_password: 'nope nope', new_password: 'whatever1' }, 400, 'Current password is incorrect'],
    ['a short new password', { current_password: 'old password', new_password: 'short' }, 422, 'Password must be at least 8 characters'],
    ['no current password', { new_password: 'whatever1' }, 422, 'Field required'],
  ])('refuses a password change with %s', async (_case, body, status, message) => {
    const token = await svc.signUp(undefined, 'old password');
    const res = await svc.call('PUT', '/auth/password', { token, body });
    expect(res.status).toBe(status);
    expect(typeof res.body.detail === 'string' ? res.body.detail : res.body.detail[0].msg).toBe(message);
  });

  it.each([
    ['password change', 'PUT', '/auth/password', (guess: string) => ({ current_password: guess, new_password: 'taken over' })],
    ['e-mail change', 'PUT', '/auth/email', (guess: string) => ({ new_email: 'thief@example.com', current_password: guess })],
  ])('a token alone cannot guess the password through the %s: guesses are limited as sign-ins are', async (_case, method, path, body) => {
    const email = `guessed-${path.slice(6)}@example.com`;
    const token = await svc.signUp(email, 'the real one');
    const statuses: number[] = [];
    for (let i = 0; i < 12; i++) statuses.push((await svc.call(method, path, { token, body: body(`guess number ${i}`) })).status);
    expect(statuses.slice(0, 8).every((s) => s === 400)).toBe(true);
    expect(statuses.at(-1)).toBe(429);
    // The right password no longer gets through either, by this road or by signing in.
    const limited = await svc.call(method, path, { token, body: body('the real one') });
    expect(limited.status).toBe(429);
    expect(limited.body.detail).toMatch(/^Too many password attempts for this account\. Please try again in \d+ seconds\.$/);
    expect(Number(limited.headers.get('retry-after'))).toBeGreaterThan(0);
    expect((await svc.call('POST', '/auth/login', { body: { email, password: 'the real one' } })).status).toBe(429);
    expect((await svc.call('GET', '/auth/me', { token })).body.email).toBe(email);
  });

  it('changes the e-mail address and answers the updated record', async () => {
    const token = await svc.signUp('before@example.com', 'password1');
    const res = await svc.call('PUT', '/auth/email', { token, body: { new_email: ' after@example.com ', current_password: 'password1' } });
    expect(res.status).toBe(200);
    expect(res.body.email).toBe('after@example.com');
    expect((await svc.call('POST', '/auth/login', { body: { email: 'after@example.com', password: 'password1' } })).status).toBe(200);
    expect((await svc.call('POST', '/auth/login', { body: { email: 'before@example.com', password: 'password1' } })).status).toBe(401);
  });

  it.each([
    ['an address in use', { new_email: 'taken@example.com', current_password: 'password1' }, 409],
    ['a wrong password', { new_email: 'free@example.com', current_password: 'wrong pass' }, 400],
    ['a malformed address', { new_email: 'nope', current_password: 'password1' }, 422],
  ])('refuses an e-mail change to %s', async (_case, body, status) => {
    await svc.call('POST', '/auth/register', { body: { email: 'taken@example.com', password: 'password1' } });
    const token = await svc.signUp(undefined, 'password1');
    const res = await svc.call('PUT', '/auth/email', { token, body });
    expect(res.status).toBe(status);
    expect(res.body.detail).toBeDefined();
  });
});

describe('configuration and username check', () => {
  it('publishes the version options without needing a token', async () => {
    const res = await svc.call('GET', '/auth/config');
    expect(res.body).toEqual({ desktop_minimum_required_version: '0.3.0', versions: { desktop: '0.4.1' } });
  });

  it.each([
    ['lichess', ' DrNykterstein ', 200, 'DrNykterstein'],
    ['chessdotcom', 'Hikaru', 200, 'Hikaru'],
    ['lichess', 'a', 422, '"a" is not a valid Lichess username'],
    ['chessdotcom', 'bad name!', 422, '"bad name!" is not a valid Chess.com username'],
  ])('checks the shape of a %s username %j', async (platform, username, status, expected) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/auth/platform/validate', { token, body: { platform, username } });
    expect(res.status).toBe(status);
    expect(status === 200 ? res.body.username : res.body.detail[0].msg).toBe(expected);
  });

  describe('one username rule for checking, profile lists and synchronising', () => {
    const FIELDS = {
      lichess: ['lichess_usernames', 'subscribed_lichess_usernames'],
      chessdotcom: ['chessdotcom_usernames', 'subscribed_chessdotcom_usernames'],
    } as const;
    const name = (platform: 'lichess' | 'chessdotcom') => (platform === 'lichess' ? 'Lichess' : 'Chess.com');

    it.each([
      ['lichess', 'a', '"a"'],
      ['lichess', 'nul\u0000byte', '"nul\u0000byte"'],
      ['lichess', 'o"neil', '"o"neil"'],
      ['chessdotcom', "it's", `"it's"`],
      ['chessdotcom', 'ab', '"ab"'],
      ['lichess', '-dash', '"-dash"'],
      ['lichess', 'x'.repeat(31), `"${'x'.repeat(31)}"`],
      ['chessdotcom', 'x'.repeat(50), `"${'x'.repeat(40)}…"`],
      ['chessdotcom', '<b>bold</b>', '"<b>bold</b>"'],
      ['lichess', ` ${'x'.repeat(101)} `, null],
    ] as const)('refuses the %s name %j everywhere with the same reason and status', async (platform, username, shown) => {
      const token = await svc.signUp();
      const reason = shown === null ? 'String should have at most 100 characters' : `${shown} is not a valid ${name(platform)} username`;
      const refusal = [{ loc: ['body', 'username'], msg: reason, type: 'value_error' }];
      const checked = await svc.call('POST', '/auth/platform/validate', { token, body: { platform, username } });
      expect([checked.status, checked.body.detail]).toEqual([422, refusal]);
      const synced = await svc.call('POST', '/games/sync', { token, body: { platform, username } });
      expect([synced.status, synced.body.detail]).toEqual([422, refusal]);
      for (const field of FIELDS[platform]) {
        const stored = await svc.call('PUT', '/auth/me', { token, body: { [field]: ['Fine_Name', username], show_onboarding_wizard: false } });
        expect(stored.status).toBe(422);
        expect(stored.body.detail).toEqual([{ loc: ['body', field, 1], msg: reason, type: 'value_error' }]);
      }
      // Nothing of a refused update is kept.
      expect((await svc.call('GET', '/auth/me', { token })).body).toMatchObject({
        show_onboarding_wizard: true, lichess_usernames: [], chessdotcom_usernames: [], subscribed_lichess_usernames: [], subscribed_chessdotcom_usernames: [],
      });
    });

    it.each([
      ['lichess', 'ab'],
      ['lichess', 'Dr-Nyk_3'],
      ['chessdotcom', 'abc'],
      ['chessdotcom', 'x'.repeat(25)],
      ['lichess', `${' '.repeat(40)}DrNykterstein${' '.repeat(40)}`],
    ] as const)('accepts the %s name %j everywhere, trimmed', async (platform, padded) => {
      const token = await svc.signUp();
      const username = padded.trim();
      expect((await svc.call('POST', '/auth/platform/validate', { token, body: { platform, username: padded } })).body).toEqual({ platform, username });
      // This service has no chess sites to talk to: past the name check, synchronising says so.
      const synced = await svc.call('POST', '/games/sync', { token, body: { platform, username: padded } });
      expect(synced.body.detail).toBe('Synchronising games is not available');
      for (const field of FIELDS[platform]) {
        expect((await svc.call('PUT', '/auth/me', { token, body: { [field]: [` ${padded} `, ''] } })).body[field]).toEqual([username]);
      }
    });
  });

  it('refuses an unknown platform', async () => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/auth/platform/validate', { token, body: { platform: 'fics', username: 'someone' } });
    expect(res.status).toBe(422);
    expect(res.body.detail[0].loc).toEqual(['body', 'platform']);
  });
});
