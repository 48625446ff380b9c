// Limits on connections: a body over the size limit is answered 413 and the connection closed
// without a reset; one client cannot hold more than its share of connections; a request sent
// too slowly, or for too long, is cut off, sooner for a client that has not signed in.
import net from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService, type TestService } from './support/service.js';

const PER_CLIENT = 6;
const LIMITS = { graceMs: 400, minBytesPerSecond: 100, anonymousRequestMs: 1_500, signedInRequestMs: 20_000, lingerMs: 2_000 };

let svc: TestService;
let token: string;
let port: number;
beforeAll(async () => {
  svc = await startService({}, null, LIMITS);
  token = await svc.signUp();
  port = Number(new URL(svc.base).port);
});
afterAll(() => svc.close());

/** A raw connection; `answer` resolves with everything the service sent once it closes or a full answer arrived. */
function connect(to = port): Promise<{ socket: net.Socket; answer: Promise<string> }> {
  return new Promise((resolve, reject) => {
    const socket = net.connect(to, '127.0.0.1', () => {
      let text = '';
      const answer = new Promise<string>((done) => {
        socket.on('data', (chunk) => {
          text += chunk.toString('utf8');
          const [head, body = ''] = text.split('\r\n\r\n');
          const length = Number(/content-length: (\d+)/i.exec(head)?.[1] ?? NaN);
          if (body.length >= length) done(text);
        });
        socket.on('close', () => done(text));
        socket.on('error', () => done(text));
      });
      resolve({ socket, answer });
    });
    socket.once('error', reject);
  });
}

/** Sends a POST whose body of `size` bytes goes out `perTick` bytes every 100 ms. */
async function trickle(path: string, size: number, perTick: number, auth: boolean): Promise<string> {
  const { socket, answer } = await connect();
  socket.write(`POST /api/v1${path} HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: ${size}\r\n${auth ? `Authorization: Bearer ${token}\r\n` : ''}\r\n`);
  const body = `${'{"fen": "8/8/8/8/8/8/8/8 w - - 0 1"'.padEnd(size - 1)}}`;
  let sent = 0;
  const timer = setInterval(() => {
    if (socket.destroyed || sent >= size) return clearInterval(timer);
    socket.write(body.slice(sent, sent + perTick));
    sent += perTick;
  }, 100);
  const text = await answer;
  clearInterval(timer);
  socket.destroy();
  return text;
}

const statusOf = (text: string) => Number(/^HTTP\/1\.1 (\d+)/.exec(text)?.[1] ?? 0);
const detailOf = (text: string) => JSON.parse(text.split('\r\n\r\n')[1]).detail;

describe('bodies over the size limit', () => {
  const MIB = 1024 * 1024;
  it.each([
    ['declared in advance', () => JSON.stringify({ pgn: 'x'.repeat(30 * MIB) })],
    ['sent in chunks without a declared size', () => new ReadableStream({
      start(controller) {
        for (let i = 0; i < 30; i++) controller.enqueue(new TextEncoder().encode('x'.repeat(MIB)));
        controller.close();
      },
    })],
  ])('are answered 413, and the answer reaches a fetch client: %s', async (_case, body) => {
    const res = await fetch(`${svc.base}/games/import`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: body(),
      duplex: 'half',
    } as RequestInit);
    expect(res.status).toBe(413);
    expect(await res.json()).toEqual({ detail: 'Request body is larger than 2 MiB' });
  });
});

describe('connections of one client', () => {
  it('are refused with a 503 beyond the limit, and accepted again once one closes', async () => {
    // A service of its own, which no other connection of this test file reaches.
    const own = await startService({}, null, { ...LIMITS, perClient: PER_CLIENT });
    try {
      const ownPort = Number(new URL(own.base).port);
      const held = await Promise.all(Array.from({ length: PER_CLIENT }, () => connect(ownPort)));
      const refused = await connect(ownPort);
      const text = await refused.answer;
      expect(statusOf(text)).toBe(503);
      expect(detailOf(text)).toBe('Too many connections from this client');
      held.pop()!.socket.destroy();
      await new Promise((r) => setTimeout(r, 100));
      const again = await connect(ownPort);
      again.socket.write('GET /api/v1/auth/config HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n');
      expect(statusOf(await again.answer)).toBe(200);
      for (const h of held) h.socket.destroy();
    } finally {
      await own.close();
    }
  });
});

describe('requests sent slowly', () => {
  it.each([
    // [case, path, body size, bytes per 100 ms, signed in, status, detail]
    ['a trickle below the lowest rate, signed in', '/coaching-sessions/validate', 2000, 2, true, 408, 'The request was sent too slowly (under 100 bytes a second)'],
    ['a trickle below the lowest rate, before sign-in', '/auth/login', 2000, 2, false, 408, 'The request was sent too slowly (under 100 bytes a second)'],
    ['above the lowest rate but longer than allowed before sign-in', '/auth/login', 600, 20, false, 408, 'The request took longer than 1.5 s to send'],
    ['the same pace when signed in', '/coaching-sessions/validate', 600, 20, true, 200, null],
  ] as const)('%s', async (_case, path, size, perTick, auth, status, detail) => {
    const text = await trickle(path, size, perTick, auth);
    expect(statusOf(text)).toBe(status);
    if (detail) expect(detailOf(text)).toBe(detail);
    expect((await svc.call('GET', '/auth/config')).status).toBe(200);
  });
});
