import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { START_FEN as START } from '../src/analysis/position.js';
import { appendMessage, findThread } from '../src/data/chat.js';
import { PGN_SIMPLE, startService, type TestService } from './support/service.js';

let svc: TestService;
beforeAll(async () => {
  svc = await startService();
});
afterAll(() => svc.close());

const ENDGAME = '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1';

async function newSession(token: string, body: Record<string, unknown> = {}) {
  const res = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START, root_pgn: PGN_SIMPLE, name: 'Study', ...body } });
  expect(res.status).toBe(200);
  return res.body;
}

describe('coaching sessions', () => {
  it('creates a session on a game, which the game record then reports', async () => {
    const token = await svc.signUp();
    const game = (await svc.call('POST', '/games/import', { token, body: { pgn: PGN_SIMPLE } })).body;
    const session = await newSession(token, { game_id: game.id });
    expect(session).toMatchObject({
      status: 'active',
      root_fen: START,
      root_pgn: PGN_SIMPLE,
      name: 'Study',
      game_id: game.id,
      traversed_fens: [],
      board_orientation: null,
      conversation_threads: [],
      share_enabled: false,
      share_token: null,
    });
    expect((await svc.call('GET', `/coaching-sessions/${session.id}`, { token })).body).toEqual(session);
    const listed = (await svc.call('GET', '/games', { token })).body[0];
    expect(listed).toMatchObject({ id: game.id, has_session: true, session_id: session.id });
  });

  it.each([
    ['a malformed root FEN', { root_fen: 'nope' }, 400],
    ['an invalid root PGN', { root_pgn: '1. e4 e5 2. Ke3' }, 400],
    ['a game that does not exist', { game_id: 'no-such-game' }, 404],
    ['no root FEN', { root_fen: undefined }, 422],
  ])('refuses a session with %s', async (_case, body, status) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START, ...body } });
    expect(res.status).toBe(status);
  });

  it.each([
    ['a name of 200 characters', 'n'.repeat(200), 'n'.repeat(200)],
    ['a longer name', 'n'.repeat(5000), `${'n'.repeat(199)}…`],
    ['a longer name of characters outside the basic plane', '♞😀'.repeat(150), `${'♞😀'.repeat(99)}♞…`],
    ['a blank name', '   ', null],
  ])('keeps %s, cut to 200 characters', async (_case, name, stored) => {
    const token = await svc.signUp();
    const session = await newSession(token, { name });
    expect(session.name).toBe(stored);
    expect((await svc.call('GET', `/coaching-sessions/${session.id}`, { token })).body.name).toBe(stored);
  });

  it('archives, reactivates and turns the board; an empty patch only touches the session', async () => {
    const token = await svc.signUp();
    const session = await newSession(token);
    const archived = await svc.call('PATCH', `/coaching-sessions/${session.id}`, { token, body: { status: 'archived' } });
    expect(archived.body.status).toBe('archived');
    const turned = await svc.call('PATCH', `/coaching-sessions/${session.id}`, { token, body: { board_orientation: 'black' } });
    expect(turned.body).toMatchObject({ status: 'archived', board_orientation: 'black' });
    const touched = await svc.call('PATCH', `/coaching-sessions/${session.id}`, { token, body: {} });
    expect(touched.body).toMatchObject({ status: 'archived', board_orientation: 'black' });
    expect(touched.body.updated_at >= turned.body.updated_at).toBe(true);
    const active = await svc.call('PATCH', `/coaching-sessions/${session.id}`, { token, body: { status: 'active' } });
    expect(active.body.status).toBe('active');
    const bad = await svc.call('PATCH', `/coaching-sessions/${session.id}`, { token, body: { board_orientation: 'left' } });
    expect(bad.status).toBe(422);
  });

  it('lists threads oldest first with the first user message for the title', async () => {
    const token = await svc.signUp();
    const session = await newSession(token);
    const a = (await svc.call('POST', `/coaching-sessions/${session.id}/conversations`, { token })).body.conversation_id;
    const b = (await svc.call('POST', `/coaching-sessions/${session.id}/conversations`, { token })).body.conversation_id;
    const thread = findThread(svc.db, svc.userId(token), a)!;
    appendMessage(svc.db, thread, { role: 'user', content: 'Why not 2...g6?', contextFen: ENDGAME });
    appendMessage(svc.db, thread, { role: 'assistant', content: 'Because of [seq:1]', sequenceRegistry: { s1: { linesJson: '[]' } } });
    appendMessage(svc.db, thread, { role: 'user', content: 'And then?' });

    const read = (await svc.call('GET', `/coaching-sessions/${session.id}`, { token })).body;
    expect(read.conversation_threads.map((t: { id: string }) => t.id)).toEqual([a, b]);
    expect(read.conversation_threads[0]).toMatchObject({ context_fen: ENDGAME, messages: [{ role: 'user', content: 'Why not 2...g6?' }] });
    expect(read.conversation_threads[1]).toMatchObject({ context_fen: null, messages: [] });
    expect(read.conversation_threads[0].updated_at >= read.conversation_threads[0].created_at).toBe(true);
  });

  it('switches the share link on with a fresh random token and off again', async () => {
    const token = await svc.signUp();
    const session = await newSession(token);
    const on = (await svc.call('POST', `/coaching-sessions/${session.id}/share/toggle`, { token })).body;
    expect(on.share_enabled).toBe(true);
    expect(on.share_token).toMatch(/^[A-Za-z0-9_-]{32}$/);
    const off = (await svc.call('POST', `/coaching-sessions/${session.id}/share/toggle`, { token })).body;
    expect(off).toEqual({ share_enabled: false, share_token: null });
    const again = (await svc.call('POST', `/coaching-sessions/${session.id}/share/toggle`, { token })).body;
    expect(again.share_token).not.toBe(on.share_token);
    expect((await svc.call('GET', `/coaching-sessions/${session.id}`, { token })).body).toMatchObject(again);
  });
});

describe('validation before opening a session', () => {
  it.each([
    [{ pgn: PGN_SIMPLE }, { valid: true, error: null, root_fen: START, suggested_name: 'Alice vs Bob (Club night)' }],
    [{ pgn: '[White "A"]\n[Black "B"]\n[Date "2020.01.02"]\n[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]\n\n1. e4 *' }, { valid: true, root_fen: ENDGAME, suggested_name: 'A vs B (2020.01.02)' }],
    [{ pgn: '1. e4 e5' }, { valid: true, root_fen: START, suggested_name: null }],
    [{ pgn: '1. e4 e5 2. Ke3' }, { valid: false, root_fen: null, error: expect.stringMatching(/^Invalid PGN/) }],
    [{ fen: ` ${ENDGAME} ` }, { valid: true, error: null, root_fen: ENDGAME }],
    [{ fen: '8/8/8/8/8/8/8/8 w - - 0 1' }, { valid: false, root_fen: null, error: expect.stringMatching(/^Invalid FEN/) }],
  ])('answers %j', async (body, expected) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/coaching-sessions/validate', { token, body });
    expect(res.status).toBe(200);
    expect(res.body).toMatchObject(expected);
  });

  it('suggests a name for players of any length that a session then accepts', async () => {
    const token = await svc.signUp();
    const pgn = `[White "${'W'.repeat(150)}"]\n[Black "${'B'.repeat(150)}"]\n\n1. e4 *`;
    const check = (await svc.call('POST', '/coaching-sessions/validate', { token, body: { pgn } })).body;
    expect(check.suggested_name).toBe(`${'W'.repeat(150)} vs ${'B'.repeat(45)}…`);
    expect((await newSession(token, { root_pgn: pgn, name: check.suggested_name })).name).toBe(check.suggested_name);
  });

  it.each([[{}], [{ pgn: PGN_SIMPLE, fen: ENDGAME }]])('refuses %j', async (body) => {
    const token = await svc.signUp();
    expect((await svc.call('POST', '/coaching-sessions/validate', { token, body })).status).toBe(422);
  });
});

describe('conversations', () => {
  it('answers the stored messages oldest first, records feedback, and deletes a thread with its messages', async () => {
    const token = await svc.signUp();
    const session = await newSession(token);
    const threadId = (await svc.call('POST', `/coaching-sessions/${session.id}/conversations`, { token })).body.conversation_id;
    const thread = findThread(svc.db, svc.userId(token), threadId)!;
    const question = appendMessage(svc.db, thread, { role: 'user', content: 'What now?', contextFen: ENDGAME });
    const answer = appendMessage(svc.db, thread, { role: 'assistant', content: 'Push e4.', contextFen: ENDGAME, sequenceRegistry: { s1: { linesJson: '["e4"]' } } });

    const before = await svc.call('GET', `/chat/sessions/${threadId}/messages`, { token });
    expect(before.body).toEqual([
      { id: question.id, role: 'user', content: 'What now?', context_fen: ENDGAME, created_at: question.created_at, feedback: null },
      {
        id: answer.id,
        role: 'assistant',
        content: 'Push e4.',
        context_fen: ENDGAME,
        created_at: answer.created_at,
        feedback: null,
        sequence_registry: { s1: { linesJson: '["e4"]' } },
      },
    ]);

    expect((await svc.call('POST', `/chat/messages/${answer.id}/feedback`, { token, body: { rating: 'down', note: 'too short' } })).status).toBe(204);
    expect((await svc.call('GET', `/chat/sessions/${threadId}/messages`, { token })).body[1].feedback).toBe('down');
    expect((await svc.call('POST', `/chat/messages/${answer.id}/feedback`, { token, body: { rating: 'up' } })).status).toBe(204);
    expect((await svc.call('GET', `/chat/sessions/${threadId}/messages`, { token })).body[1].feedback).toBe('up');
    expect((await svc.call('DELETE', `/chat/messages/${answer.id}/feedback`, { token })).status).toBe(204);
    expect((await svc.call('GET', `/chat/sessions/${threadId}/messages`, { token })).body[1].feedback).toBeNull();
    expect((await svc.call('POST', `/chat/messages/${answer.id}/feedback`, { token, body: { rating: 'meh' } })).status).toBe(422);

    expect((await svc.call('DELETE', `/chat/sessions/${threadId}`, { token })).status).toBe(204);
    expect((await svc.call('GET', `/chat/sessions/${threadId}/messages`, { token })).status).toBe(404);
    expect(svc.db.prepare('SELECT count(*) AS n FROM chat_messages WHERE thread_id = ?').get(threadId)).toEqual({ n: 0 });
    expect((await svc.call('GET', `/coaching-sessions/${session.id}`, { token })).body.conversation_threads).toEqual([]);
  });
});
