import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { connect } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { migrate, openDatabase } from '../src/db/database.js';
import { MIGRATIONS } from '../src/db/migrations.js';
import { defaultDbPath, parseOptions } from '../src/options.js';
import { startService, type TestService } from './support/service.js';

let svc: TestService;
let token: string;
beforeAll(async () => {
  svc = await startService({ allowedOrigins: ['app://localhost', 'http://127.0.0.1:5173'] });
  token = await svc.signUp();
});
afterAll(() => svc.close());

describe('error shapes', () => {
  it.each([
    ['malformed JSON', '{"pgn": ', 422, 'json_invalid'],
    ['a JSON list instead of a record', '[1, 2]', 422, 'dict_type'],
    ['a JSON text instead of a record', '"pgn"', 422, 'dict_type'],
  ])('answers %s with the validation list', async (_case, raw, status, type) => {
    const res = await svc.call('POST', '/games/import', { token, raw });
    expect(res.status).toBe(status);
    expect(res.body.detail).toEqual([expect.objectContaining({ type, msg: expect.any(String), loc: expect.any(Array) })]);
  });

  it('refuses a body over the limit with a detail text and stays up', async () => {
    const res = await svc.call('POST', '/games/import', { token, raw: JSON.stringify({ pgn: 'x'.repeat(3 * 1024 * 1024) }) });
    expect(res.status).toBe(413);
    expect(res.body.detail).toBe('Request body is larger than 2 MiB');
    expect((await svc.call('GET', '/auth/me', { token })).status).toBe(200);
  });

  it.each([
    ['GET', '/nothing-here', 404, 'Not Found'],
    ['GET', '/../../etc/passwd', 404, 'Not Found'],
    ['DELETE', '/games', 405, 'Method Not Allowed'],
    ['GET', '/coaching-sessions/%E0%A4%A', 404, 'Not Found'],
  ])('%s %s answers %i', async (method, path, status, detail) => {
    const res = await svc.call(method, path, { token });
    expect(res.status).toBe(status);
    expect(res.body).toEqual({ detail });
  });

  it('serves nothing outside /api/v1', async () => {
    expect((await fetch(new URL('/auth/config', svc.base))).status).toBe(404);
  });
});

describe('HEAD', () => {
  it.each([
    ['/auth/config', false, 200],
    ['/auth/me', true, 200],
    ['/games?limit=5', true, 200],
    ['/auth/me', false, 401],
    ['/nothing-here', true, 404],
  ])('answers HEAD %s as GET without a body', async (path, signedIn, status) => {
    const headers: Record<string, string> = signedIn ? { Authorization: `Bearer ${token}` } : {};
    const get = await fetch(svc.base + path, { headers });
    const getBody = await get.text();
    const head = await fetch(svc.base + path, { method: 'HEAD', headers });
    expect([get.status, head.status]).toEqual([status, status]);
    expect(await head.text()).toBe('');
    expect(head.headers.get('content-type')).toBe(get.headers.get('content-type'));
    expect(Number(head.headers.get('content-length'))).toBe(Buffer.byteLength(getBody));
  });
});

describe('body size per endpoint', () => {
  const KiB = 1024;
  // Each endpoint's cap: the largest body it can need. One byte more is refused with 413
  // before it is parsed and before the sender is even asked who they are (no token here).
  const CAPS: [string, string, number][] = [
    ['POST', '/auth/login', 64 * KiB],
    ['PUT', '/auth/me', 64 * KiB],
    ['POST', '/games/sync', 64 * KiB],
    ['POST', '/chat/message', 640 * KiB],
    ['POST', '/games/import', 2048 * KiB],
    ['POST', '/coaching-sessions/validate', 2048 * KiB],
    ['POST', '/game-analysis/start', 2048 * KiB],
  ];
  const over = (limit: number) => `{"x":"${'y'.repeat(limit - 7)}"}`; // limit + 1 bytes
  const expectTooLarge = async (res: Response, limit: number) => {
    expect(res.status).toBe(413);
    const size = limit % (1024 * KiB) === 0 ? `${limit / (1024 * KiB)} MiB` : `${limit / KiB} KiB`;
    expect(await res.json()).toEqual({ detail: `Request body is larger than ${size}` });
  };

  it.each(CAPS)('%s %s refuses a declared length one byte over its cap', async (method, path, limit) => {
    const res = await fetch(svc.base + path, { method, headers: { 'Content-Type': 'application/json' }, body: over(limit) });
    await expectTooLarge(res, limit);
  });

  it.each(CAPS)('%s %s refuses an undeclared (chunked) body once its bytes pass the cap', async (method, path, limit) => {
    const bytes = new TextEncoder().encode(over(limit));
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (let i = 0; i < bytes.length; i += 16 * KiB) controller.enqueue(bytes.slice(i, i + 16 * KiB));
        controller.close();
      },
    });
    const headers = { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` };
    const res = await fetch(svc.base + path, { method, headers, body, duplex: 'half' } as RequestInit);
    await expectTooLarge(res, limit);
  });

  it('reads a body at the cap and answers it on its merits', async () => {
    const atCap = `{"email":"a@example.com","password":"p"${' '.repeat(64 * KiB - 40)}}`;
    expect(Buffer.byteLength(atCap)).toBe(64 * KiB);
    const res = await svc.call('POST', '/auth/login', { raw: atCap });
    expect(res.status).toBe(401);
  });
});

describe('cross-origin requests', () => {
  const preflight = (origin: string) =>
    fetch(`${svc.base}/games/import`, {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type, authorization' },
    });

  it.each(['app://localhost', 'http://127.0.0.1:5173'])('lets %s send JSON with a bearer token', async (origin) => {
    const res = await preflight(origin);
    expect(res.status).toBe(204);
    expect(res.headers.get('access-control-allow-origin')).toBe(origin);
    expect(res.headers.get('access-control-allow-methods')).toContain('PATCH');
    expect(res.headers.get('access-control-allow-headers')).toBe('Content-Type, Authorization');
    const get = await svc.call('GET', '/auth/me', { token, headers: { Origin: origin } });
    expect(get.headers.get('access-control-allow-origin')).toBe(origin);
  });

  it.each(['https://evil.example', 'null', 'app://localhost.evil'])('gives %s no access', async (origin) => {
    const res = await preflight(origin);
    expect(res.status).toBe(403);
    expect(res.headers.get('access-control-allow-origin')).toBeNull();
    const get = await svc.call('GET', '/auth/config', { headers: { Origin: origin } });
    expect(get.headers.get('access-control-allow-origin')).toBeNull();
  });
});

describe('database file', () => {
  it('creates the schema once, records its version and reopens without redoing it', () => {
    const dir = mkdtempSync(join(tmpdir(), 'coaching-db-'));
    try {
      const path = join(dir, 'nested', 'service.sqlite');
      const first = openDatabase(path);
      first.prepare("INSERT INTO users (id, email, created_at) VALUES ('u1', 'kept@example.com', 'now')").run();
      first.close();
      const again = openDatabase(path);
      const current = MIGRATIONS.length;
      expect(again.prepare('SELECT version FROM schema_version').all()).toEqual([{ version: current }]);
      expect(again.prepare('SELECT email FROM users').all()).toEqual([{ email: 'kept@example.com' }]);
      expect(migrate(again, [...MIGRATIONS, 'CREATE TABLE later (x INTEGER)'])).toBe(current + 1);
      expect(again.prepare('SELECT version FROM schema_version').get()).toEqual({ version: current + 1 });
      expect(() => migrate(again, MIGRATIONS)).toThrow(/newer than this service/);
      again.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('command-line options', () => {
  const run = (...args: string[]) =>
    spawnSync(join('node_modules', '.bin', 'tsx'), ['src/main.ts', ...args], { encoding: 'utf8', timeout: 60_000 });

  it.each([['--help'], ['-h']])('prints every option for %s and exits', (...args) => {
    const res = run(...args);
    expect(res.status).toBe(0);
    for (const flag of ['--port N', '--db PATH', '--allow-origin ORIGIN', '--engines N', '--answer-pace-ms N', '--quiet', '--help']) {
      expect(res.stdout).toContain(`  ${flag} `);
    }
    expect(res.stderr).toBe('');
  });

  it('names an unknown option and where the options are listed', () => {
    const res = run('--bogus');
    expect(res.status).toBe(2);
    expect(res.stderr).toBe("coaching service: Unknown option '--bogus' (--help lists the options)\n");
  });

  it('defaults to port 8787 and the user data folder', () => {
    const options = parseOptions([]);
    expect(options.port).toBe(8787);
    expect(options.allowedOrigins).toEqual(['app://localhost']);
    expect(defaultDbPath({ XDG_DATA_HOME: '/data' })).toBe('/data/veltrane-chess-coach/service.sqlite');
    expect(defaultDbPath({ HOME: '/home/u' })).toMatch(/\.local\/share\/veltrane-chess-coach\/service\.sqlite$/);
  });

  it('reads the options given', () => {
    const options = parseOptions(['--port', '8810', '--db', '/tmp/x.sqlite', '--allow-origin', 'http://localhost:5173', '--min-desktop-version', '1.2.3', '--answer-pace-ms', '0']);
    expect(options).toMatchObject({ port: 8810, dbPath: '/tmp/x.sqlite', allowedOrigins: ['http://localhost:5173'], minDesktopVersion: '1.2.3', answerPaceMs: 0 });
  });

  it.each([[['--port', 'abc']], [['--port', '70000']], [['--min-desktop-version', 'latest']], [['--lichess-url', 'not a url']], [['--answer-pace-ms', 'fast']], [['--answer-pace-ms', '5000']], [['--unknown']]])(
    'refuses %j',
    (argv) => {
      expect(() => parseOptions(argv)).toThrow();
    },
  );
});

describe('request log', () => {
  it('names method, path and status, and never a token, password or query', async () => {
    const lines: string[] = [];
    const write = process.stderr.write.bind(process.stderr);
    const logged = await startService({ log: true });
    process.stderr.write = ((chunk: string | Uint8Array) => {
      lines.push(String(chunk));
      return true;
    }) as typeof process.stderr.write;
    try {
      const reg = await logged.call('POST', '/auth/register', { body: { email: 'log@example.com', password: 'hunter2hunter2' } });
      const token = reg.body.access_token as string;
      await logged.call('GET', '/games?limit=5', { token });
      const authorize = await logged.call('GET', '/auth/google/authorize?source=desktop');
      const state = new URL(authorize.body.url).searchParams.get('state')!;
      await fetch(authorize.body.url);
      await new Promise((r) => setTimeout(r, 50));
      const log = lines.join('');
      expect(log).toContain('POST /api/v1/auth/register 200');
      expect(log).toContain('GET /api/v1/games 200');
      for (const secret of [token, 'hunter2hunter2', state, 'limit=5']) expect(log).not.toContain(secret);
    } finally {
      process.stderr.write = write;
      await logged.close();
    }
  });

  it('logs an upload its client abandoned as one line, not as an internal error', async () => {
    const lines: string[] = [];
    const write = process.stderr.write.bind(process.stderr);
    process.stderr.write = ((chunk: string | Uint8Array) => {
      lines.push(String(chunk));
      return true;
    }) as typeof process.stderr.write;
    try {
      const { port } = new URL(svc.base);
      const socket = connect(Number(port), '127.0.0.1');
      await new Promise((r) => socket.once('connect', r));
      socket.write(
        `POST /api/v1/games/import HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${token}\r\n` +
          'Content-Type: application/json\r\nContent-Length: 100000\r\n\r\n{"pgn": "1. e4',
      );
      await new Promise((r) => setTimeout(r, 50));
      socket.destroy();
      await expect.poll(() => lines.join(''), { timeout: 5000 }).toContain('POST /api/v1/games/import: the client closed the connection while sending its body\n');
      expect(lines.join('')).not.toMatch(/internal error|    at /);
      expect(lines.filter((l) => l.includes('/games/import'))).toHaveLength(1);
    } finally {
      process.stderr.write = write;
    }
    expect((await svc.call('GET', '/auth/me', { token })).status).toBe(200);
  });
});
