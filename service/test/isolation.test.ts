// One user can never read, change or delete another user's records, and nothing but
// the public endpoints answers without a token.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { START_FEN as START } from '../src/analysis/position.js';
import { appendMessage, findThread } from '../src/data/chat.js';
import { saveGame } from '../src/data/games.js';
import { PGN_SIMPLE, startService, type TestService } from './support/service.js';

let svc: TestService;
let owner: string;
let intruder: string;
const ids: Record<string, string> = {};

beforeAll(async () => {
  svc = await startService();
  owner = await svc.signUp('owner@example.com');
  intruder = await svc.signUp('intruder@example.com');
  const ownerId = svc.userId(owner);
  ids.game = (await svc.call('POST', '/games/import', { token: owner, body: { pgn: PGN_SIMPLE, is_self: true } })).body.id;
  saveGame(svc.db, { userId: ownerId, source: 'lichess', externalGameId: 'secret1', pgn: PGN_SIMPLE, isSelf: true });
  ids.session = (await svc.call('POST', '/coaching-sessions', { token: owner, body: { root_fen: START, game_id: ids.game } })).body.id;
  ids.thread = (await svc.call('POST', `/coaching-sessions/${ids.session}/conversations`, { token: owner })).body.conversation_id;
  ids.message = appendMessage(svc.db, findThread(svc.db, ownerId, ids.thread)!, { role: 'assistant', content: 'private answer' }).id;
});
afterAll(() => svc.close());

/** Paths and bodies are functions: the ids exist only once beforeAll has run. */
type Case = [method: string, path: () => string, body?: () => unknown];

const OTHERS_RECORDS: Case[] = [
  ['GET', () => `/coaching-sessions/${ids.session}`],
  ['PATCH', () => `/coaching-sessions/${ids.session}`, () => ({ status: 'archived', board_orientation: 'black' })],
  ['POST', () => `/coaching-sessions/${ids.session}/conversations`],
  ['POST', () => `/coaching-sessions/${ids.session}/share/toggle`],
  ['GET', () => `/chat/sessions/${ids.thread}/messages`],
  ['DELETE', () => `/chat/sessions/${ids.thread}`],
  ['POST', () => `/chat/messages/${ids.message}/feedback`, () => ({ rating: 'down' })],
  ['DELETE', () => `/chat/messages/${ids.message}/feedback`],
  ['GET', () => '/games/pgn?platform=lichess&game_id=secret1'],
  ['POST', () => '/coaching-sessions', () => ({ root_fen: START, game_id: ids.game })],
];

async function ownerView() {
  return {
    session: (await svc.call('GET', `/coaching-sessions/${ids.session}`, { token: owner })).body,
    messages: (await svc.call('GET', `/chat/sessions/${ids.thread}/messages`, { token: owner })).body,
    games: (await svc.call('GET', '/games', { token: owner })).body,
  };
}

describe('cross-user isolation', () => {
  it.each(OTHERS_RECORDS)("%s %s by another user answers 404 and changes nothing", async (method, path, body) => {
    const before = await ownerView();
    const res = await svc.call(method, path(), { token: intruder, body: body?.() });
    expect(res.status).toBe(404);
    expect(res.text).not.toContain('private answer');
    expect(await ownerView()).toEqual(before);
  });

  it("never lists another user's games or their sessions", async () => {
    for (const query of ['', '?ownership=mine', '?source=lichess', '?analyzed=true']) {
      expect((await svc.call('GET', `/games${query}`, { token: intruder })).body).toEqual([]);
    }
    // Importing the same text gives the intruder a record of their own, without the owner's session.
    const own = await svc.call('POST', '/games/import', { token: intruder, body: { pgn: PGN_SIMPLE } });
    expect(own.body.id).not.toBe(ids.game);
    expect(own.body).toMatchObject({ has_session: false, session_id: null });
  });
});

const AUTHENTICATED: Case[] = [
  ['GET', () => '/auth/me'],
  ['PUT', () => '/auth/me', () => ({ discord_bot_enabled: false })],
  ['PUT', () => '/auth/password', () => ({ current_password: 'x', new_password: 'yyyyyyyy' })],
  ['PUT', () => '/auth/email', () => ({ new_email: 'a@b.co', current_password: 'x' })],
  ['POST', () => '/auth/platform/validate', () => ({ platform: 'lichess', username: 'someone' })],
  ['POST', () => '/auth/google/link/complete', () => ({ google_jwt: 'x' })],
  ['DELETE', () => '/auth/google/unlink'],
  ['GET', () => '/games'],
  ['POST', () => '/games/import', () => ({ pgn: PGN_SIMPLE })],
  ['GET', () => '/games/pgn?platform=lichess&game_id=secret1'],
  ...OTHERS_RECORDS,
  ['POST', () => '/coaching-sessions/validate', () => ({ fen: START })],
];

describe('authentication', () => {
  it.each(AUTHENTICATED)('%s %s without a token answers 401', async (method, path, body) => {
    const res = await svc.call(method, path(), { body: body?.() });
    expect(res.status).toBe(401);
    expect(res.body).toEqual({ detail: 'Not authenticated' });
  });
});
