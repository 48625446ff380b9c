// Real streams of the local coaching service, relayed by the host to the
// page: a position analysis with the engine's evaluation, and a coach answer.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, test } from 'node:test';

import { runRelay, startAutomation } from '../lib/driver.js';

const serviceUrl = process.env.VCC_SERVICE_URL;
// After 1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6: White to move.
const FEN = 'r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4';

async function api(path, { token, body, method = body ? 'POST' : 'GET' } = {}) {
  const res = await fetch(`${serviceUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body && JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${path}: ${res.status} ${text}`);
  return JSON.parse(text);
}

describe('service streams through the host relay', { skip: !serviceUrl && 'no local coaching service' }, () => {
  let app;
  let token;

  before(async () => {
    ({ access_token: token } = await api('/auth/register', {
      body: { email: `streams-${Date.now()}@example.com`, password: 'a long enough password' },
    }));
    app = await startAutomation();
  });

  after(async () => {
    await app?.stop();
  });

  // Runs one relay command in the page: its outcome and the job's events as [kind, payload].
  async function relay(command, args) {
    const { result, seen } = await runRelay(app.browser, command, { ...args, jobId: randomUUID() });
    return { ...result, events: seen.map(([name, payload]) => [name.split('-')[1], payload]) };
  }

  test('a position analysis streams the engine evaluation in order, then done', async () => {
    const { job_id } = await api('/analysis/start', { token, body: { fen: FEN } });
    const result = await relay('stream_get', { url: `${serviceUrl}/analysis/jobs/${job_id}/events`, token });
    assert.equal(result.ok, true, JSON.stringify(result.error));
    const kinds = result.events.map(([kind]) => kind);
    assert.equal(kinds.at(-1), 'done');
    const records = result.events.filter(([kind]) => kind === 'event').map(([, p]) => JSON.parse(p.data));
    const types = records.map((r) => r.type);
    assert.equal(types.at(-1), 'done');
    assert.ok(types.indexOf('p_deep_done') > types.indexOf('p_quick_done'), types.join());

    const stockfish = records.filter((r) => r.type === 'stockfish').at(-1).eval;
    assert.equal(stockfish.computed_for_fen.split(' ').slice(0, 4).join(' '), FEN.split(' ').slice(0, 4).join(' '));
    assert.ok(stockfish.lines.length >= 1);
    assert.match(stockfish.lines[0].move_uci, /^[a-h][1-8][a-h][1-8][qrbn]?$/);
  });

  test('a coach answer streams chunks and ends with the stored message id', async () => {
    const session = await api('/coaching-sessions', { token, body: { root_fen: FEN, name: 'Italian' } });
    const { conversation_id } = await api(`/coaching-sessions/${session.id}/conversations`, { token, body: {} });
    const body = JSON.stringify({
      session_id: conversation_id,
      message: 'What is the best move here?',
      fen: FEN,
      move_tree: [],
      active_node_id: 0,
      active_move_index: 0,
    });
    const result = await relay('stream_analysis', { url: `${serviceUrl}/chat/message`, body, token });
    assert.equal(result.ok, true, JSON.stringify(result.error));
    const records = result.events.filter(([kind]) => kind === 'event').map(([, p]) => JSON.parse(p.data));
    const answer = records.filter((r) => r.type === 'chunk').map((r) => r.content).join('');
    assert.ok(answer.length > 50, answer);
    assert.match(answer, /<sequence /);
    const done = records.at(-1);
    assert.equal(done.type, 'done');
    assert.ok(done.assistant_message_id);

    const stored = await api(`/chat/sessions/${conversation_id}/messages`, { token });
    assert.deepEqual(stored.map((m) => m.role), ['user', 'assistant']);
    assert.equal(stored[1].content, answer);
  });

  test('a stream of another user is refused with the service status', async () => {
    const { job_id } = await api('/analysis/start', { token, body: { fen: FEN } });
    const other = await api('/auth/register', {
      body: { email: `other-${Date.now()}@example.com`, password: 'a long enough password' },
    });
    const result = await relay('stream_get', { url: `${serviceUrl}/analysis/jobs/${job_id}/events`, token: other.access_token });
    assert.deepEqual({ ok: result.ok, error: result.error }, { ok: false, error: 'HTTP 404' });
    assert.match(result.events.find(([kind]) => kind === 'error')[1], /^HTTP 404: /);
  });
});
