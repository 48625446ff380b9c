// Analysis timings of the local coaching service, in process, with real engines (one per core):
// the first evaluation and the deep result of a position job, a 40-move game analysis, the
// coach's first answer piece, and 20 position jobs at once with nothing lost. The baseline,
// measured in the same run, is the bare engine search with the same budget, without the service.
//
//   cd service && npx tsx ../bench/service/analysis.ts
import http from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseGame } from '../../service/src/analysis/game.js';
import { START_FEN } from '../../service/src/analysis/position.js';
import { configureAnalysis, closeAnalysis } from '../../service/src/analysis/services.js';
import { createApp } from '../../service/src/app.js';
import { openDatabase } from '../../service/src/db/database.js';
import { defaultOptions } from '../../service/src/options.js';

const GAME = `[White "Fischer, Robert James"]
[Black "Spassky, Boris V."]
[Result "1-0"]

1. c4 e6 2. Nf3 d5 3. d4 Nf6 4. Nc3 Be7 5. Bg5 O-O 6. e3 h6 7. Bh4 b6 8. cxd5 Nxd5 9. Bxe7 Qxe7
10. Nxd5 exd5 11. Rc1 Be6 12. Qa4 c5 13. Qa3 Rc8 14. Bb5 a6 15. dxc5 bxc5 16. O-O Ra7 17. Be2 Nd7
18. Nd4 Qf8 19. Nxe6 fxe6 20. e4 d4 21. f4 Qe7 22. e5 Rb8 23. Bc4 Kh8 24. Qh3 Nf8 25. b3 a5 26. f5 exf5
27. Rxf5 Nh7 28. Rcf1 Qd8 29. Qg3 Re7 30. h4 Rbb7 31. e6 Rbc7 32. Qe5 Qe8 33. a4 Qd8 34. R1f2 Qe8
35. R2f3 Qd8 36. Bd3 Qe8 37. Qe4 Nf6 38. Rxf6 gxf6 39. Rxf6 Kg8 40. Bc4 Kh8 41. Qf4 1-0`;

const POSITIONS = (await parseGame(GAME)).moves.map((m) => m.fenAfter);

const dir = mkdtempSync(join(tmpdir(), 'coaching-analysis-bench-'));
const db = openDatabase(join(dir, 'bench.sqlite'));
const app = createApp({ db, options: defaultOptions({ dbPath: join(dir, 'bench.sqlite'), log: false }), sites: null });
const port = await app.listen(0);
const BASE = `http://127.0.0.1:${port}/api/v1`;
const services = configureAnalysis(app.context);
services.pool.warmUp();
while (services.pool.pids().length < services.pool.size) await new Promise((r) => setTimeout(r, 50));

const now = () => performance.now();
const ms = (x: number) => `${Math.round(x)} ms`;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function call(method: string, path: string, token: string | null, body?: unknown): Promise<any> {
  const res = await fetch(BASE + path, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return res.json();
}

/** Follows an event stream; returns each event with the time it arrived. */
function follow(path: string, token: string, body?: unknown): Promise<{ at: number; event: any }[]> {
  return new Promise((resolve, reject) => {
    const out: { at: number; event: any }[] = [];
    const req = http.request(BASE + path, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    }, (res) => {
      let pending = '';
      res.setEncoding('utf8');
      res.on('data', (chunk: string) => {
        pending += chunk;
        const lines = pending.split('\n');
        pending = lines.pop() ?? '';
        for (const l of lines) if (l.startsWith('data: ')) out.push({ at: now(), event: JSON.parse(l.slice(6)) });
      });
      res.on('end', () => resolve(out));
    });
    req.on('error', reject);
    req.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

const at = (events: { at: number; event: any }[], type: string) => events.find((e) => e.event.type === type)?.at ?? NaN;

const token = (await call('POST', '/auth/register', null, { email: 'bench@example.com', password: 'correct horse' })).access_token as string;
const { quick, deep } = services.settings;
console.log(`engines: ${services.pool.size}; quick ${JSON.stringify(quick)}; deep ${JSON.stringify(deep)}`);

// Baseline: the bare engine on the same kind of positions.
const base: { quick: number[]; deep: number[] } = { quick: [], deep: [] };
for (const fen of POSITIONS.slice(60, 65)) {
  let t = now();
  await services.pool.search(fen, quick);
  base.quick.push(now() - t);
  t = now();
  await services.pool.search(fen, deep);
  base.deep.push(now() - t);
}
console.log(`baseline  bare engine search: quick median ${ms(median(base.quick))}, deep median ${ms(median(base.deep))}`);

// One position job at a time.
const first: number[] = [];
const full: number[] = [];
for (const fen of POSITIONS.slice(10, 15)) {
  const t = now();
  const start = await call('POST', '/analysis/start', token, { fen, pgn: null, coaching_session_id: null });
  const events = await follow(`/analysis/jobs/${start.job_id}/events`, token);
  first.push(at(events, 'stockfish') - t);
  full.push(at(events, 'p_deep_done') - t);
}
console.log(`position  start → first stockfish event: median ${ms(median(first))}, max ${ms(Math.max(...first))} (target < 1000 ms)`);
console.log(`position  start → p_deep_done: median ${ms(median(full))}, max ${ms(Math.max(...full))}`);
let t0 = now();
await call('POST', '/analysis/start', token, { fen: POSITIONS[10], pgn: null });
console.log(`position  analysed before, start answer with p_deep_done: ${ms(now() - t0)}`);

// A 40-move game.
t0 = now();
const gameStart = await call('POST', '/game-analysis/start', token, { pgn: GAME });
const gameEvents = await follow(`/game-analysis/jobs/${gameStart.job_id}/events`, token);
const annotated = gameEvents.find((e) => e.event.type === 'g_evals_done')?.event.data.game_analysis.annotated_moves.length;
console.log(`game      ${annotated} half-moves: g_evals_done ${ms(at(gameEvents, 'g_evals_done') - t0)}, done ${ms(at(gameEvents, 'done') - t0)} (game budget ${JSON.stringify(services.settings.game)})`);
t0 = now();
await call('POST', '/game-analysis/start', token, { pgn: GAME });
console.log(`game      analysed before, start answer: ${ms(now() - t0)}`);

// Coach answers.
const session = await call('POST', '/coaching-sessions', token, { root_fen: START_FEN, root_pgn: GAME, name: 'bench', game_id: null });
const thread = (await call('POST', `/coaching-sessions/${session.id}/conversations`, token)).conversation_id as string;
for (const [label, fen] of [['new position', POSITIONS[30]], ['analysed position', POSITIONS[10]]] as const) {
  t0 = now();
  const events = await follow('/chat/message', token, { session_id: thread, message: 'What should I play here?', fen, move_tree: null, active_node_id: 0, active_move_index: 0 });
  console.log(`coach     ${label}: first chunk ${ms(at(events, 'chunk') - t0)} (target < 1500 ms), done ${ms(at(events, 'done') - t0)}, ${events.filter((e) => e.event.type === 'chunk').length} chunks`);
}

// Twenty position jobs at once.
t0 = now();
const results = await Promise.all(POSITIONS.slice(40, 60).map(async (fen) => {
  const s = now();
  const start = await call('POST', '/analysis/start', token, { fen, pgn: null });
  const events = await follow(`/analysis/jobs/${start.job_id}/events`, token);
  return { first: at(events, 'stockfish') - s, types: events.map((e) => e.event.type).join(',') };
}));
const complete = results.filter((r) => r.types === 'stockfish,position_features,p_quick_done,stockfish,position_features,p_deep_done,done').length;
console.log(`parallel  20 jobs on ${services.pool.size} engines: all done in ${ms(now() - t0)}; first evaluation median ${ms(median(results.map((r) => r.first)))}, max ${ms(Math.max(...results.map((r) => r.first)))}; complete ${complete}/20, lost ${20 - complete}`);

closeAnalysis(app.context);
await app.close();
db.close();
rmSync(dir, { recursive: true, force: true });
