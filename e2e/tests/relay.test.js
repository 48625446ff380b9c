// The streaming relay in the real program: a local server's event stream
// reaches listeners in the page as host events, in order.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { runRelay, startAutomation } from '../lib/driver.js';
import { sleep } from '../lib/env.js';

// A stream server on the first free port of 9260-9299.
async function startStreamServer(handler) {
  for (let port = 9260; port <= 9299; port++) {
    const server = createServer(handler);
    const listening = await new Promise((resolve) => {
      server.once('error', () => resolve(false));
      server.listen(port, '127.0.0.1', () => resolve(true));
    });
    if (listening) return { url: (path) => `http://127.0.0.1:${port}${path}`, close: () => server.close() };
  }
  throw new Error('no free port in 9260-9299');
}

describe('stream relay', () => {
  let app;
  let server;
  const requests = [];

  before(async () => {
    server = await startStreamServer(async (req, res) => {
      let body = '';
      for await (const chunk of req) body += chunk;
      requests.push({ method: req.method, url: req.url, auth: req.headers.authorization, body });
      if (req.url === '/denied') {
        res.writeHead(401, { 'Content-Type': 'application/json' });
        res.end('{"detail":"Invalid token"}');
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/event-stream' });
      res.write('data: {"type":"status","text":"Thinking"}\n\n');
      await sleep(30);
      // The network splits the two bytes of "é".
      const line = Buffer.from('data: {"type":"chunk","text":"caf\u00e9"}\r\n');
      const cut = line.indexOf(0xc3) + 1;
      res.write(line.subarray(0, cut));
      await sleep(30);
      res.write(line.subarray(cut));
      await sleep(30);
      res.write(': keep-alive\nevent: done\ndata: {"type":"done"}\n\ndata: unterminated');
      res.end();
    });
    app = await startAutomation();
  });

  after(async () => {
    await app?.stop();
    server?.close();
  });

  const runJob = (command, args) => runRelay(app.browser, command, args);

  test('relays every data line of a POSTed stream in order, then done', async () => {
    const jobId = crypto.randomUUID();
    const { result, seen } = await runJob('stream_analysis', {
      url: server.url('/chat/message'),
      body: '{"question":"why?"}',
      token: 'tok-1',
      jobId,
    });
    assert.deepEqual(result, { ok: true, value: null });
    assert.deepEqual(seen, [
      [`sse-event-${jobId}`, { data: '{"type":"status","text":"Thinking"}' }],
      [`sse-event-${jobId}`, { data: '{"type":"chunk","text":"café"}' }],
      [`sse-event-${jobId}`, { data: '{"type":"done"}' }],
      [`sse-done-${jobId}`, null],
    ]);
    const request = requests.find((r) => r.url === '/chat/message');
    assert.deepEqual(request, { method: 'POST', url: '/chat/message', auth: 'Bearer tok-1', body: '{"question":"why?"}' });
  });

  test('an error status reaches the page as an event and as the command error', async () => {
    const jobId = crypto.randomUUID();
    const { result, seen } = await runJob('stream_get', { url: server.url('/denied'), token: '', jobId });
    assert.deepEqual(result, { ok: false, error: 'HTTP 401' });
    assert.deepEqual(seen, [[`sse-error-${jobId}`, 'HTTP 401: {"detail":"Invalid token"}']]);
  });
});
