import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { START_FEN as START } from '../src/analysis/position.js';
import { analysisServices, configureAnalysis } from '../src/analysis/services.js';
import { readStream } from './sse-client.js';
import { PGN_SIMPLE, startService, type TestService } from './support/service.js';

const ITALIAN = 'r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3';
const ITALIAN_PGN = '1. e4 e5 2. Nf3 Nc6 3. Bc4 *';

const testSettings = {
  engine: { size: 2 },
  quick: { depth: 6, multiPv: 3 },
  deep: { depth: 9, multiPv: 3 },
  game: { depth: 6, movetimeMs: 200 },
};

let svc: TestService;
let token: string;
let userId: string;

beforeAll(async () => {
  svc = await startService();
  configureAnalysis(svc.app.context, testSettings);
  token = await svc.signUp('owner@example.com');
  userId = svc.userId(token);
});
afterAll(() => svc.close());

const events = (url: string, tk = token) => readStream(svc.base + url, { token: tk });

describe('position analysis stream', () => {
  it('streams the quick look, the features, the game summary and the deep look in order', async () => {
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen: ITALIAN, pgn: ITALIAN_PGN, coaching_session_id: null } });
    expect(start.status).toBe(200);
    expect(start.body).toMatchObject({ status: 'running', results: {} });
    const res = await events(`/analysis/jobs/${start.body.job_id}/events`);
    expect(res.status).toBe(200);
    expect(res.contentType).toMatch(/^text\/event-stream/);
    expect(res.events.map((e) => e.type)).toEqual([
      'stockfish', 'position_features', 'game_summary', 'p_quick_done', 'stockfish', 'position_features', 'p_deep_done', 'done',
    ]);
    const [quick, features, summary] = res.events;
    expect(quick.eval.computed_for_fen).toBe(ITALIAN);
    expect(quick.eval.lines.map((l: any) => l.rank)).toEqual([1, 2, 3]);
    for (const line of quick.eval.lines) {
      expect(line).toEqual({
        rank: expect.any(Number), move_uci: line.pv[0], move_san: expect.stringMatching(/^[NBRQKa-hO]/),
        score_cp: expect.any(Number), score_mate: null, pv: expect.any(Array),
      });
    }
    expect(quick.eval.qualitative).toMatch(/^(equal|(slight|better|winning|decisive)_(white|black))$/);
    expect(features.features).toMatchObject({ game_phase: 'opening', material_balance_cp: 0, tactical_motifs: { forks_black: false } });
    expect(features.features.viable_moves_count).toBeGreaterThanOrEqual(1);
    expect(summary.summary).toEqual({ opening_name: 'Italian Game', eco_code: 'C50' });
    expect(res.events[4].eval.depth).toBeGreaterThanOrEqual(res.events[0].eval.depth);
  });

  it('answers a position analysed before at once, whatever its move counters', async () => {
    const again = ITALIAN.replace(/ 3 3$/, ' 0 9');
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen: again, pgn: null } });
    expect(start.body.status).toBe('p_deep_done');
    expect(start.body.results.stockfish.computed_for_fen).toBe(again);
    expect(start.body.results.position_features.game_phase).toBeDefined();
    // A late subscriber still receives the final events.
    const res = await events(`/analysis/jobs/${start.body.job_id}/events`);
    expect(res.events.map((e) => e.type)).toEqual(['stockfish', 'position_features', 'p_deep_done', 'done']);
  });

  it('replays a finished job to a subscriber that comes late', async () => {
    const fen = '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1';
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen, pgn: null } });
    const first = await events(`/analysis/jobs/${start.body.job_id}/events`);
    const late = await events(`/analysis/jobs/${start.body.job_id}/events`);
    expect(late.events).toEqual(first.events);
    expect(late.events.at(-1)).toEqual({ type: 'done' });
  });

  it('sends each event as it happens and frees a client that hangs up', async () => {
    configureAnalysis(svc.app.context, { engine: { size: 1 }, quick: { depth: 4 }, deep: { movetimeMs: 2000 } });
    const fen = 'r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4';
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen } });
    const job = analysisServices(svc.app.context).positionJobs.get(start.body.job_id, userId)!;
    let finishedAtQuick: boolean | undefined;
    const res = await readStream(`${svc.base}/analysis/jobs/${start.body.job_id}/events`, {
      token,
      onEvent: (e) => {
        if (e.type !== 'p_quick_done') return false;
        finishedAtQuick = job.finished;
        return true;
      },
    });
    expect(res.events.map((e) => e.type)).toEqual(['stockfish', 'position_features', 'p_quick_done']);
    // The quick events reached the client while the deep search was still running.
    expect(finishedAtQuick).toBe(false);
    await new Promise((r) => setTimeout(r, 100));
    expect(job.followers).toBe(0);
    expect(job.finished).toBe(false);
  });

  it('reports a failing engine as an error event', async () => {
    configureAnalysis(svc.app.context, {
      engine: { size: 1, enginePath: path.join(import.meta.dirname, 'fakes', 'hanging-engine.sh'), graceMs: 200 },
      quick: { movetimeMs: 50 },
    });
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen: '4k3/8/8/8/8/8/3P4/4K3 w - - 0 1' } });
    const res = await events(`/analysis/jobs/${start.body.job_id}/events`);
    expect(res.events).toEqual([{ type: 'error', message: expect.stringMatching(/^Position analysis failed: Engine did not answer/) }]);
  });

  it.each([
    ['an invalid FEN', { fen: 'rnbqkbnr/pppppppp/8/8 w' }, 400, /Invalid FEN/],
    ['a position without kings', { fen: '8/8/8/8/8/8/8/8 w - - 0 1' }, 400, /king/],
    ['no FEN at all', { pgn: '1. e4' }, 422, null],
  ])('refuses %s', async (_, body, status, detail) => {
    const res = await svc.call('POST', '/analysis/start', { token, body });
    expect(res.status).toBe(status);
    if (detail) expect(res.body.detail).toMatch(detail);
  });

  it('shows a job only to its owner', async () => {
    configureAnalysis(svc.app.context, testSettings);
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen: ITALIAN } });
    const other = await svc.signUp();
    expect((await events(`/analysis/jobs/${start.body.job_id}/events`, other)).status).toBe(404);
    expect((await readStream(`${svc.base}/analysis/jobs/${start.body.job_id}/events`)).status).toBe(401);
    expect((await events('/analysis/jobs/no-such-job/events')).status).toBe(404);
  });
});

describe('positions visited in a session', () => {
  const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  const traversed = async (id: string, tk = token) =>
    (await svc.call('GET', `/coaching-sessions/${id}`, { token: tk })).body.traversed_fens;

  it('records each analysed position once in a row, the latest last', async () => {
    configureAnalysis(svc.app.context, testSettings);
    const session = (await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START } })).body;
    for (const fen of [START, AFTER_E4, AFTER_E4, START]) {
      const start = await svc.call('POST', '/analysis/start', { token, body: { fen, coaching_session_id: session.id } });
      expect(start.status).toBe(200);
    }
    expect(await traversed(session.id)).toEqual([START, AFTER_E4, START]);
  });

  it("leaves another user's session alone and still analyses", async () => {
    const other = await svc.signUp();
    const theirs = (await svc.call('POST', '/coaching-sessions', { token: other, body: { root_fen: START } })).body;
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen: AFTER_E4, coaching_session_id: theirs.id } });
    expect(start.status).toBe(200);
    expect(await traversed(theirs.id, other)).toEqual([]);
  });
});

describe('game analysis stream', () => {
  it('streams the evaluations, then the key positions, then done; and answers again from storage', async () => {
    configureAnalysis(svc.app.context, testSettings);
    const start = await svc.call('POST', '/game-analysis/start', { token, body: { pgn: PGN_SIMPLE } });
    expect(start.body).toMatchObject({ status: 'running', results: {} });
    const res = await events(`/game-analysis/jobs/${start.body.job_id}/events`);
    expect(res.contentType).toMatch(/^text\/event-stream/);
    expect(res.events.map((e) => e.type)).toEqual(['g_evals_done', 'g_key_positions_done', 'done']);
    const analysis = res.events[0].data.game_analysis;
    expect(analysis).toMatchObject({
      pgn_headers: { white: 'Alice', black: 'Bob' },
      result: '1-0',
      error_summary: { blunders_black: expect.any(Number), inaccuracies_white: expect.any(Number) },
    });
    expect(analysis.annotated_moves).toHaveLength(7);
    expect(analysis.annotated_moves[0]).toMatchObject({
      half_move: 1, move_san: 'e4', fen_before: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', phase: 'opening',
      eval_before_cp: expect.any(Number), eval_after_cp: expect.any(Number), move_quality: expect.any(String),
    });
    // 3...Nf6?? allows Qxf7#.
    expect(analysis.annotated_moves[5]).toMatchObject({ move_san: 'Nf6', move_quality: 'blunder' });
    const keys = res.events[1].data.key_positions;
    expect(keys).toContainEqual(expect.objectContaining({ half_move: 6, move_san: 'Nf6', axes: expect.arrayContaining(['error']) }));

    const again = await svc.call('POST', '/game-analysis/start', { token, body: { pgn: `  ${PGN_SIMPLE}\n` } });
    expect(again.body.status).toBe('g_evals_done');
    expect(again.body.results.game_analysis).toEqual({ ...analysis, key_positions: keys });
  });

  it.each([
    ['an unreadable game', '1. e4 e5 2. Ke3', 400, /Invalid PGN/],
    ['a game without moves', '[White "A"]\n\n*', 400, /no moves/],
  ])('refuses %s', async (_, pgn, status, detail) => {
    const res = await svc.call('POST', '/game-analysis/start', { token, body: { pgn } });
    expect(res.status).toBe(status);
    expect(res.body.detail).toMatch(detail);
  });
});
