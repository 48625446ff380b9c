// Results analysed before are answered from storage without a job kept in memory per request:
// asking again shares one job, and that job reads the result from storage when followed.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { analysisServices, configureAnalysis } from '../src/analysis/services.js';
import { findGameAnalysis, findPositionAnalysis, saveGameAnalysis, savePositionAnalysis } from '../src/analysis/store.js';
import { readStream } from './sse-client.js';
import { PGN_SIMPLE, startService, type TestService } from './support/service.js';

const FEN = 'r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3';
const REPEATS = 50;

let svc: TestService;
let token: string;
beforeAll(async () => {
  svc = await startService();
  configureAnalysis(svc.app.context, { engine: { size: 2 }, quick: { depth: 4 }, deep: { depth: 6 }, game: { depth: 4, movetimeMs: 100 } });
  token = await svc.signUp();
});
afterAll(() => svc.close());

const follow = async (kind: string, id: string) => (await readStream(`${svc.base}/${kind}/jobs/${id}/events`, { token })).events;

describe.each([
  {
    what: 'a game',
    start: '/game-analysis/start',
    body: { pgn: PGN_SIMPLE },
    kind: 'game-analysis',
    jobs: () => analysisServices(svc.app.context).gameJobs,
    doneStatus: 'g_evals_done',
    // Changes the stored result, to show that a followed job reads it from storage.
    restore: () => saveGameAnalysis(svc.db, PGN_SIMPLE, { ...findGameAnalysis(svc.db, PGN_SIMPLE)!, opening_name: 'Rewritten opening' }),
    result: (events: any[]) => events.find((e) => e.type === 'g_evals_done').data.game_analysis,
    changed: (result: any) => result.opening_name,
  },
  {
    what: 'a position',
    start: '/analysis/start',
    body: { fen: FEN },
    kind: 'analysis',
    jobs: () => analysisServices(svc.app.context).positionJobs,
    doneStatus: 'p_deep_done',
    restore: () => {
      const stored = findPositionAnalysis(svc.db, FEN)!;
      savePositionAnalysis(svc.db, FEN, { ...stored, stockfish: { ...stored.stockfish, depth: 99, qualitative: 'decisive_white' } });
    },
    result: (events: any[]) => events.filter((e) => e.type === 'stockfish').at(-1).eval,
    changed: (result: any) => result.qualitative,
  },
])('$what analysed before, asked for again and again', ({ start, body, kind, jobs, doneStatus, restore, result, changed }) => {
  it('shares one job that reads the stored result, whatever the number of requests', async () => {
    const first = await svc.call('POST', start, { token, body });
    expect(first.status).toBe(200);
    const computed = await follow(kind, first.body.job_id);
    expect(computed.at(-1)).toEqual({ type: 'done' });

    const before = jobs().size;
    const answers = await Promise.all(Array.from({ length: REPEATS }, () => svc.call('POST', start, { token, body })));
    const ids = new Set(answers.map((a) => a.body.job_id));
    for (const a of answers) expect(a.body.status).toBe(doneStatus);
    expect(ids.size).toBe(1);
    expect(jobs().size).toBe(before + 1);
    const [id] = ids;
    const replayed = await follow(kind, id);
    expect(result(replayed)).toEqual(result(computed));
    expect(replayed.at(-1)).toEqual({ type: 'done' });

    restore();
    expect(changed(result(await follow(kind, id)))).toMatch(/^(Rewritten opening|decisive_white)$/);
  });

  it('gives another user a job of their own', async () => {
    const other = await svc.signUp();
    const mine = await svc.call('POST', start, { token, body });
    const theirs = await svc.call('POST', start, { token: other, body });
    expect(theirs.body.job_id).not.toBe(mine.body.job_id);
    expect((await readStream(`${svc.base}/${kind}/jobs/${mine.body.job_id}/events`, { token: other })).status).toBe(404);
  });
});
