// Load check of the local coaching service: 50 concurrent signed-in clients doing a mix
// of library, import and session calls for 30 s against a real service process and a
// fresh SQLite file. Prints throughput and latency per call kind, with a baseline (the
// trivial GET /auth/config under the same concurrency) measured in the same run, and
// checks that every imported game is listed afterwards. Then the stall figures: how a cheap
// request fares while one heavy request (a long game, a large move tree, a megabyte of side
// lines or header lines, JSON nested a million deep) runs. Then the memory figure: the
// service's memory after a stored 2,000-ply game analysis is asked for 100 times, beside the
// same number of trivial requests. Last the fairness figures: how long one user waits for a
// first evaluation while another user has 60 analyses queued, beside the same wait on an
// idle service.
//
//   npm --prefix service run bench            (options: --seconds N --clients N --port N)
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: { seconds: { type: 'string', default: '30' }, clients: { type: 'string', default: '50' }, port: { type: 'string', default: '8890' } },
});
const SECONDS = Number(values.seconds);
const CLIENTS = Number(values.clients);
const PORT = Number(values.port);
const BASE = `http://127.0.0.1:${PORT}/api/v1`;
const BASELINE_SECONDS = Math.min(5, SECONDS);
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

const serviceDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'service');
const dataDir = mkdtempSync(join(tmpdir(), 'coaching-load-'));
const dbPath = join(dataDir, 'load.sqlite');
const service = spawn(join(serviceDir, 'node_modules', '.bin', 'tsx'), ['src/main.ts', '--port', String(PORT), '--db', dbPath, '--quiet'], {
  cwd: serviceDir,
  stdio: ['ignore', 'ignore', 'inherit'],
});

// The service's own chess library, for making positions to analyse.
const { Chess } = createRequire(join(serviceDir, 'package.json'))('chess.js') as {
  Chess: new (fen?: string) => { moves(): string[]; move(san: string): unknown; fen(): string };
};

type Timings = Map<string, number[]>;

async function call(timings: Timings | null, kind: string, method: string, path: string, token?: string, body?: unknown): Promise<any> {
  const started = performance.now();
  const res = await fetch(BASE + path, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  const ms = performance.now() - started;
  if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${text.slice(0, 200)}`);
  if (timings) (timings.get(kind) ?? timings.set(kind, []).get(kind)!).push(ms);
  return text ? JSON.parse(text) : undefined;
}

async function waitForService(): Promise<void> {
  for (let i = 0; i < 100; i++) {
    try {
      await call(null, '', 'GET', '/auth/config');
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw new Error('service did not start');
}

/** A PGN no other client produces, so that each import is a new game. */
function uniquePgn(client: number, n: number): string {
  const day = String(1 + (n % 28)).padStart(2, '0');
  return `[Event "Load ${client}-${n}"]\n[White "Client ${client}"]\n[Black "Opponent ${n}"]\n[Date "2024.02.${day}"]\n[Result "1-0"]\n[TimeControl "180+2"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 {Ruy Lopez} 8. c3 O-O 1-0`;
}

interface ClientState {
  token: string;
  imported: string[];
  sessions: string[];
  n: number;
}

async function step(timings: Timings, id: number, c: ClientState): Promise<void> {
  const roll = Math.random();
  if (roll < 0.4) {
    await call(timings, 'list games', 'GET', `/games?limit=20&offset=${Math.random() < 0.5 ? 0 : 20}`, c.token);
  } else if (roll < 0.6) {
    const game = await call(timings, 'import PGN', 'POST', '/games/import', c.token, { pgn: uniquePgn(id, c.n++), is_self: true });
    c.imported.push(game.id);
  } else if (roll < 0.7) {
    await call(timings, 'validate PGN', 'POST', '/coaching-sessions/validate', c.token, { pgn: uniquePgn(id, c.n) });
  } else if (roll < 0.85 || c.sessions.length === 0) {
    const game = c.imported.at(-1) ?? null;
    const session = await call(timings, 'create session', 'POST', '/coaching-sessions', c.token, { root_fen: START, root_pgn: null, name: 'Load', game_id: game });
    await call(timings, 'new thread', 'POST', `/coaching-sessions/${session.id}/conversations`, c.token);
    c.sessions.push(session.id);
  } else {
    const id = c.sessions[Math.floor(Math.random() * c.sessions.length)];
    await call(timings, 'read session', 'GET', `/coaching-sessions/${id}`, c.token);
  }
}

async function runPhase(seconds: number, work: (client: number) => Promise<void>): Promise<{ errors: string[]; elapsed: number }> {
  const errors: string[] = [];
  const started = performance.now();
  const end = started + seconds * 1000;
  await Promise.all(
    Array.from({ length: CLIENTS }, async (_, client) => {
      while (performance.now() < end) {
        try {
          await work(client);
        } catch (err) {
          errors.push((err as Error).message);
        }
      }
    }),
  );
  return { errors, elapsed: (performance.now() - started) / 1000 };
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function report(title: string, timings: Timings, elapsed: number): void {
  const all = [...timings.values()].flat().sort((a, b) => a - b);
  console.log(`\n${title}: ${all.length} requests in ${elapsed.toFixed(1)} s = ${(all.length / elapsed).toFixed(0)} req/s, p50 ${percentile(all, 50).toFixed(1)} ms, p99 ${percentile(all, 99).toFixed(1)} ms`);
  for (const [kind, list] of [...timings].sort()) {
    const sorted = [...list].sort((a, b) => a - b);
    console.log(`  ${kind.padEnd(15)} ${String(sorted.length).padStart(7)}  p50 ${percentile(sorted, 50).toFixed(1).padStart(6)} ms  p99 ${percentile(sorted, 99).toFixed(1).padStart(6)} ms`);
  }
}

const SHUFFLE = ['Nf3', 'Nf6', 'Ng1', 'Ng8'];
const shuffleMoves = (plies: number) => Array.from({ length: plies }, (_, i) => SHUFFLE[i % 4]);
function shufflePgn(plies: number): string {
  const moves = shuffleMoves(plies);
  const parts: string[] = [];
  for (let i = 0; i < moves.length; i += 2) parts.push(`${i / 2 + 1}. ${moves.slice(i, i + 2).join(' ')}`);
  return `[Event "Stall ${plies}"]\n\n${parts.join(' ')} *`;
}

/** Latencies of GET /auth/config sent one after another until `heavy` settles. */
async function cheapWhile(heavy: Promise<unknown>): Promise<number[]> {
  let over = false;
  heavy.then(() => (over = true), () => (over = true));
  const latencies: number[] = [];
  while (!over) {
    const started = performance.now();
    await (await fetch(`${BASE}/auth/config`)).text();
    latencies.push(performance.now() - started);
  }
  return latencies;
}

/** Heavy requests, one at a time, with a cheap request answered meanwhile; beside the figures of an idle service. */
async function stallFigures(token: string): Promise<void> {
  const line = (title: string, heavyMs: number | null, status: string, lat: number[]) => {
    const sorted = [...lat].sort((a, b) => a - b);
    const head = heavyMs === null ? title.padEnd(44) : `${title.padEnd(30)} ${status.padEnd(4)} ${heavyMs.toFixed(0).padStart(6)} ms`;
    console.log(`  ${head}  cheap: ${String(sorted.length).padStart(4)} answered, p50 ${percentile(sorted, 50)?.toFixed(1) ?? '-'} ms, max ${sorted.at(-1)?.toFixed(1) ?? '-'} ms`);
  };
  console.log('\nstalls (one heavy request; GET /auth/config sent one after another meanwhile):');
  const idle: number[] = [];
  for (let i = 0; i < 200; i++) {
    const started = performance.now();
    await (await fetch(`${BASE}/auth/config`)).text();
    idle.push(performance.now() - started);
  }
  line('idle service', null, '', idle);

  const session = await call(null, '', 'POST', '/coaching-sessions', token, { root_fen: START });
  const thread = await call(null, '', 'POST', `/coaching-sessions/${session.id}/conversations`, token);
  const post = (path: string, body: unknown) => fetch(BASE + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  }).then(async (res) => ({ status: res.status, text: await res.text() }));
  const nested = `1. e4 ${'( 1. d4 '.repeat(116_497)}${')'.repeat(116_497)} e5 *`;
  const headers = `${Array.from({ length: 30_000 }, (_, i) => `[Note${i} "a header nobody reads"]`).join('\n')}\n\n1. e4 *`;
  const deepJson = '['.repeat(1_048_000);
  const anonymous = (path: string, raw: string) => fetch(BASE + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: raw })
    .then(async (res) => ({ status: res.status, text: await res.text() }));
  const all = async (sends: Promise<{ status: number }>[]) => ({ status: (await Promise.all(sends)).map((r) => r.status).find((s) => s !== 200) ?? 200 });
  const cases: [string, () => Promise<{ status: number }>][] = [
    ['validate, side lines 116,497 deep', () => post('/coaching-sessions/validate', { pgn: nested })],
    ['validate, 1 MiB of headers', () => post('/coaching-sessions/validate', { pgn: headers })],
    ['4 game analyses, 1 MiB nested', () => all(Array.from({ length: 4 }, () => post('/game-analysis/start', { pgn: nested })))],
    ['8 x JSON [ x 1,048,000, no sign-in', () => all(Array.from({ length: 8 }, () => anonymous('/auth/login', deepJson)))],
    ['import, 2,000 plies', () => post('/games/import', { pgn: shufflePgn(2000) })],
    ['import, 140,000 plies (1 MiB)', () => post('/games/import', { pgn: shufflePgn(140_000) })],
    ['game analysis, 80,000 plies', () => post('/game-analysis/start', { pgn: shufflePgn(80_000) })],
    ['chat, 5,000-move tree', () => post('/chat/message', {
      session_id: thread.conversation_id, message: 'Plan?', fen: START, active_node_id: 0, active_move_index: 5000,
      move_tree: [{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: shuffleMoves(5000) }],
    })],
    ['chat, 200,000-move tree', () => post('/chat/message', {
      session_id: thread.conversation_id, message: 'Plan?', fen: START,
      move_tree: [{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: shuffleMoves(200_000) }],
    })],
  ];
  for (const [title, send] of cases) {
    const started = performance.now();
    const heavy = send();
    const lat = await cheapWhile(heavy);
    const { status } = await heavy;
    line(title, performance.now() - started, String(status), lat);
  }
}

/** Resident memory of the service's processes (the tsx launcher and the service under it), in MB. */
function serviceRssMb(): number {
  const pids = [service.pid!];
  for (let i = 0; i < pids.length; i++) {
    try {
      for (const task of readFileSync(`/proc/${pids[i]}/task/${pids[i]}/children`, 'utf8').trim().split(/\s+/)) if (task) pids.push(Number(task));
    } catch { /* gone */ }
  }
  return pids.reduce((sum, pid) => {
    try {
      return sum + Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
    } catch {
      return sum;
    }
  }, 0);
}

/**
 * A stored analysis of a 2,000-ply game asked for 100 times by one user, beside 100 trivial
 * requests: what the service keeps in memory for repeats. The stored result is made by the
 * service's own report code from level evaluations and written to its database directly.
 */
async function memoryFigures(token: string): Promise<void> {
  // Each request reads and plays the whole game again, so a few hundred take minutes.
  const REPEATS = 100;
  const pgn = shufflePgn(2000);
  const { parseGame } = await import('../../service/src/analysis/game.js');
  const { buildGameAnalysis, findKeyPositions } = await import('../../service/src/analysis/game-analysis.js');
  const { saveGameAnalysis } = await import('../../service/src/analysis/store.js');
  const { openDatabase } = await import('../../service/src/db/database.js');
  const game = await parseGame(pgn);
  const evals = [game.startFen, ...game.moves].map(() => ({ eval: { cp: 0, mate: null }, bestUci: null, second: null }));
  const analysis = await buildGameAnalysis(game, evals);
  const db = openDatabase(dbPath);
  saveGameAnalysis(db, pgn, { ...analysis, key_positions: findKeyPositions(analysis, evals) });
  db.close();

  const settle = () => new Promise((r) => setTimeout(r, 1000));
  console.log(`\nmemory (service resident size, ${REPEATS} requests one after another):`);
  await settle();
  const idleStart = serviceRssMb();
  for (let i = 0; i < REPEATS; i++) await call(null, '', 'GET', '/auth/config');
  await settle();
  const idleEnd = serviceRssMb();
  console.log(`  ${'GET /auth/config'.padEnd(44)} ${idleStart.toFixed(0)} MB -> ${idleEnd.toFixed(0)} MB (${(idleEnd - idleStart >= 0 ? '+' : '')}${(idleEnd - idleStart).toFixed(0)} MB)`);
  const jobs = new Set<string>();
  for (let i = 0; i < REPEATS; i++) jobs.add((await call(null, '', 'POST', '/game-analysis/start', token, { pgn })).job_id);
  await settle();
  const storedEnd = serviceRssMb();
  console.log(`  ${'stored 2,000-ply game analysis, asked again'.padEnd(44)} ${idleEnd.toFixed(0)} MB -> ${storedEnd.toFixed(0)} MB (${(storedEnd - idleEnd >= 0 ? '+' : '')}${(storedEnd - idleEnd).toFixed(0)} MB, ${((storedEnd - idleEnd) * 1024 / REPEATS).toFixed(0)} KB a request); ${jobs.size} job id(s) handed out`);
}

/** Distinct positions no one has analysed yet: the start position after two moves each. */
function freshPositions(): string[] {
  const out: string[] = [];
  for (const first of new Chess().moves()) {
    const one = new Chess();
    one.move(first);
    for (const reply of one.moves()) {
      const two = new Chess(one.fen());
      two.move(reply);
      out.push(two.fen());
    }
  }
  return out;
}

/** Milliseconds from asking for a position's analysis to its first evaluation arriving on the job's stream. */
async function firstEvaluation(token: string, fen: string): Promise<number> {
  const started = performance.now();
  const job = await call(null, '', 'POST', '/analysis/start', token, { fen });
  if (job.results?.stockfish) return performance.now() - started;
  return new Promise((resolve, reject) => {
    const req = http.get(`${BASE}/analysis/jobs/${job.job_id}/events`, { headers: { Authorization: `Bearer ${token}` } }, (res) => {
      let pending = '';
      res.setEncoding('utf8');
      res.on('data', (chunk: string) => {
        pending += chunk;
        const lines = pending.split('\n');
        pending = lines.pop() ?? '';
        if (lines.some((l) => l.startsWith('data: ') && JSON.parse(l.slice(6)).type === 'stockfish')) {
          resolve(performance.now() - started);
          req.destroy();
        }
      });
      res.on('end', () => reject(new Error('the analysis ended without an evaluation')));
    });
    req.on('error', reject);
  });
}

/** A second user's first evaluation on an idle service, then while the first user has 60 analyses queued. */
async function fairnessFigures(): Promise<void> {
  const QUEUED = 60;
  const ROUNDS = 3;
  const [busy, other] = await Promise.all(['fair.busy', 'fair.other'].map(async (name) =>
    (await call(null, '', 'POST', '/auth/register', undefined, { email: `${name}@example.com`, password: 'load password' })).access_token as string));
  const fens = freshPositions();
  const take = (n: number) => fens.splice(0, n);
  const line = (title: string, lat: number[]) => {
    const sorted = [...lat].sort((a, b) => a - b);
    console.log(`  ${title.padEnd(44)} ${sorted.map((x) => `${x.toFixed(0)} ms`).join(', ').padEnd(26)} median ${percentile(sorted, 50).toFixed(0)} ms`);
  };
  console.log(`\nfairness (a user's first evaluation: POST /analysis/start until the first engine result arrives; ${ROUNDS} positions each):`);
  const idle: number[] = [];
  for (const fen of take(ROUNDS)) idle.push(await firstEvaluation(other, fen));
  line('idle service', idle);

  const ask = (fens: string[]) => Promise.all(fens.map(async (fen) => (await fetch(`${BASE}/analysis/start`, {
    method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${busy}` }, body: JSON.stringify({ fen }),
  })).status));
  const queued = (await ask(take(QUEUED))).filter((s) => s === 200).length;
  const loaded: number[] = [];
  for (const fen of take(ROUNDS)) loaded.push(await firstEvaluation(other, fen));
  line(`another user has ${queued} analyses queued`, loaded);
  const more = await ask(take(10));
  console.log(`  (that user then asked for 10 more: ${more.filter((s) => s === 200).length} accepted, ${more.filter((s) => s === 429).length} refused with 429 over the per-user cap)`);
}

try {
  await waitForService();
  console.log(`load check: ${CLIENTS} clients, ${SECONDS} s mix, ${BASELINE_SECONDS} s baseline, service on port ${PORT}`);
  const clients: ClientState[] = [];
  for (let i = 0; i < CLIENTS; i++) {
    const { access_token } = await call(null, '', 'POST', '/auth/register', undefined, { email: `load${i}@example.com`, password: 'load password' });
    clients.push({ token: access_token, imported: [], sessions: [], n: 0 });
  }

  const baseline: Timings = new Map();
  const base = await runPhase(BASELINE_SECONDS, () => call(baseline, 'GET /auth/config', 'GET', '/auth/config'));
  report('baseline (GET /auth/config)', baseline, base.elapsed);

  const timings: Timings = new Map();
  const mix = await runPhase(SECONDS, (id) => step(timings, id, clients[id]));
  report('mix (list / import / validate / sessions)', timings, mix.elapsed);

  await stallFigures(clients[0].token);

  let lost = 0;
  let imported = 0;
  for (const c of clients) {
    const listed = new Set<string>();
    for (let offset = 0; ; offset += 200) {
      const page: { id: string }[] = await call(null, '', 'GET', `/games?limit=200&offset=${offset}`, c.token);
      page.forEach((g) => listed.add(g.id));
      if (page.length < 200) break;
    }
    imported += c.imported.length;
    lost += c.imported.filter((id) => !listed.has(id)).length;
  }
  const errors = [...base.errors, ...mix.errors];
  console.log(`\nimported ${imported} games, listed afterwards: ${imported - lost}, lost: ${lost}; failed requests: ${errors.length}`);
  errors.slice(0, 5).forEach((e) => console.log(`  ${e}`));

  await memoryFigures(clients[1].token);
  await fairnessFigures();
  process.exitCode = lost === 0 && errors.length === 0 ? 0 : 1;
} finally {
  service.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
}
