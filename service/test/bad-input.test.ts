// Whatever a client sends, the answer is a validation answer, never a 500; and a body the
// browser may send from a foreign page without asking first is refused unread.
import http from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { START_FEN } from '../src/analysis/position.js';
import { startService, type TestService } from './support/service.js';

let svc: TestService;
let token: string;
let threadId: string;
beforeAll(async () => {
  svc = await startService();
  token = await svc.signUp();
  const session = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START_FEN } });
  threadId = (await svc.call('POST', `/coaching-sessions/${session.body.id}/conversations`, { token })).body.conversation_id;
});
afterAll(() => svc.close());

// JSON text, so that the lone surrogate reaches the service as the escape a client would send.
const LONE = '\\ud800';

describe('every value read goes through validation', () => {
  it.each([
    ['an offset past any integer', 'GET', '/games?offset=99999999999999999999', undefined, ['query', 'offset']],
    ['a negative offset', 'GET', '/games?offset=-1', undefined, ['query', 'offset']],
    ['a limit in exponent notation', 'GET', '/games?limit=1e3', undefined, ['query', 'limit']],
    ['a username with a lone surrogate', 'POST', '/games/sync', `{"platform": "lichess", "username": "ab${LONE}c"}`, ['body', 'username']],
    ['a sync limit past any integer', 'POST', '/games/sync', '{"platform": "lichess", "username": "abc", "limit": 1e20}', ['body', 'limit']],
    ['an e-mail address with a lone surrogate', 'POST', '/auth/register', `{"email": "a${LONE}@example.com", "password": "long enough 123"}`, ['body', 'email']],
    ['a FEN with a lone surrogate', 'POST', '/games/import', `{"fen": "4k3/8/8/8/8/8/8/4K3 w - - 0 1${LONE}"}`, ['body', 'fen']],
    ['a question with a lone surrogate', 'POST', '/chat/message', `{"session_id": "${'x'}", "message": "why ${LONE}?"}`, ['body', 'message']],
    ['a board point past any integer', 'POST', '/chat/message', '{"session_id": "x", "message": "why?", "active_node_id": 1e20}', ['body', 'active_node_id']],
    ['a move in the tree with a lone surrogate', 'POST', '/chat/message',
      `{"session_id": "x", "message": "why?", "move_tree": [{"nodeId": 0, "parentNodeId": -1, "edgeNodeIndex": 0, "moves": ["e4${LONE}"]}]}`,
      ['body', 'move_tree', 0, 'moves', 0]],
  ])('answers %s with a 422 naming the field', async (_, method, path, raw, loc) => {
    const res = await svc.call(method, path, { token, raw });
    expect(res.status).toBe(422);
    expect(res.body.detail).toEqual([expect.objectContaining({ loc, msg: expect.any(String), type: expect.any(String) })]);
  });

  it('names at most a few of the bad items of a long list', async () => {
    const moveTree = Array.from({ length: 3000 }, () => ({ nodeId: 'x' }));
    const res = await svc.call('POST', '/chat/message', { token, body: { session_id: threadId, message: 'why?', move_tree: moveTree } });
    expect(res.status).toBe(422);
    expect(res.body.detail.length).toBeLessThanOrEqual(20);
  });

  it.each([
    ['an id longer than any id', `/coaching-sessions/${'a'.repeat(5000)}`],
    ['an id that is not UTF-8', '/coaching-sessions/%ED%A0%80'],
  ])('answers a path with %s as not found', async (_, path) => {
    const res = await svc.call('GET', path, { token });
    expect(res.status).toBe(404);
  });
});

/** A POST with exactly these headers (fetch would add a text/plain type to a text body). */
function rawPost(path: string, headers: Record<string, string>, body: string): Promise<{ status: number; body: any }> {
  return new Promise((resolve, reject) => {
    const req = http.request(`${svc.base}${path}`, { method: 'POST', headers: { ...headers, 'Content-Length': String(Buffer.byteLength(body)) } }, (res) => {
      let text = '';
      res.on('data', (c) => (text += c));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, body: text ? JSON.parse(text) : undefined }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

describe('bodies of other media types', () => {
  const FOREIGN = { Origin: 'https://elsewhere.example' };
  const credentials = (email: string, password: string) => JSON.stringify({ email, password });

  it.each([
    ['text/plain', { 'Content-Type': 'text/plain' }],
    ['text/plain with a charset', { 'Content-Type': 'text/plain;charset=UTF-8' }],
    ['a form', { 'Content-Type': 'application/x-www-form-urlencoded' }],
    ['multipart', { 'Content-Type': 'multipart/form-data; boundary=x' }],
    ['no type at all', {}],
    ['a JSON look-alike', { 'Content-Type': 'application/jsonp' }],
  ])('refuses %s with a 415 before reading it', async (_, headers) => {
    const res = await rawPost('/auth/login', { ...FOREIGN, ...headers }, credentials('a@example.com', 'whatever'));
    expect(res.status).toBe(415);
    expect(res.body.detail).toBe('Request body must be sent as application/json');
  });

  it('does not lock a user out from a foreign page', async () => {
    const email = `victim-${process.pid}@example.com`;
    await svc.signUp(email, 'correct horse battery');
    for (let i = 0; i < 11; i++) {
      expect((await rawPost('/auth/login', { ...FOREIGN, 'Content-Type': 'text/plain' }, credentials(email, 'wrong'))).status).toBe(415);
    }
    const own = await svc.call('POST', '/auth/login', { body: { email, password: 'correct horse battery' } });
    expect(own.status).toBe(200);
  });

  it('does not create accounts from a foreign page', async () => {
    const email = `planted-${process.pid}@example.com`;
    expect((await rawPost('/auth/register', { ...FOREIGN, 'Content-Type': 'text/plain' }, credentials(email, 'planted password 1'))).status).toBe(415);
    expect((await svc.call('POST', '/auth/login', { body: { email, password: 'planted password 1' } })).status).toBe(401);
    expect((await svc.call('POST', '/auth/register', { body: { email, password: 'my own password 1' } })).status).toBe(200);
  });

  it.each([
    ['application/json; charset=utf-8'],
    ['Application/JSON'],
  ])('reads a JSON body declared as %s', async (type) => {
    const res = await rawPost('/auth/login', { 'Content-Type': type }, credentials('nobody@example.com', 'whatever'));
    expect(res.status).toBe(401);
  });

  it('reads a request without a body as an empty record, whatever its headers', async () => {
    const res = await rawPost('/games/import', { Authorization: `Bearer ${token}` }, '');
    expect(res.status).toBe(422);
    expect(res.body.detail[0].msg).toBe('Send exactly one of url, pgn or fen');
  });

  it('refuses a JSON body where the sign-in page posts its form', async () => {
    const res = await rawPost('/auth/google/consent', { 'Content-Type': 'application/json' }, '{"state": "x", "email": "a@example.com"}');
    expect(res.status).toBe(415);
  });
});
