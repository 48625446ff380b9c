import type { AnalysisStartResponse, GameAnalysisResult, GameAnalysisStartResponse, StockfishResult } from '../api/wire/analysis';
import { createAppStore } from '../store';
import { HELD_KEY_GAP_MS, noteKeyUp, noteStepKeyDown } from '../board/heldKeys';
import type { BoardState } from '../store/types';
import { createAnalysisController, backoffDelay, GAME_AFTER_FIRST_LOOK_MAX_MS, GAME_RETRY_MS, TRIGGER_DELAY_MS, type AnalysisServices } from './controller';

const FEN_A = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1';
const FEN_B = 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2';
const PGN = '1. e4 e5 *';

type Answer<T> = T | Error;

function stockfish(fen: string, cp = 30): StockfishResult {
  return {
    computed_for_fen: fen, qualitative: 'equal', score_cp: cp, score_mate: null, depth: 10,
    lines: [{ rank: 1, move_uci: 'g1f3', move_san: 'Nf3', score_cp: cp, score_mate: null, pv: ['g1f3'] }],
  };
}

function gameResult(keyPositions?: boolean): GameAnalysisResult {
  return {
    pgn_headers: { white: 'A', black: 'B' }, result: '*',
    error_summary: {
      blunders_white: 0, blunders_black: 1, mistakes_white: 0, mistakes_black: 0,
      inaccuracies_white: 0, inaccuracies_black: 0, accuracy_score_white: 90, accuracy_score_black: 70,
    },
    annotated_moves: [FEN_A, FEN_B].map((fen, i) => ({
      half_move: i + 1, move_san: 'x', move_uci: 'x', fen_before: fen, eval_before_cp: 10, eval_after_cp: 10,
      mate_before: null, mate_after: null, best_move_san: null, move_quality: 'good', accuracy: 90, phase: 'opening',
    })),
    phase_transitions: [],
    ...(keyPositions ? { key_positions: [] } : {}),
  };
}

const running = (id: string): AnalysisStartResponse => ({ job_id: id, status: 'running', results: {} });

/** A store with a session on FEN_A and services whose answers the test scripts. */
function setup(board: Partial<BoardState> = {}) {
  localStorage.clear();
  const store = createAppStore();
  const positionAnswers: Answer<AnalysisStartResponse>[] = [];
  const gameAnswers: Answer<GameAnalysisStartResponse>[] = [];
  const positionCalls: string[] = [];
  const gameCalls: string[] = [];
  const streams: { relayId: string; path: string; send(event: unknown): void; released: boolean }[] = [];
  let nextJob = 0;
  const services: AnalysisServices = {
    async startAnalysis(fen) {
      positionCalls.push(fen);
      const answer = positionAnswers.shift() ?? running(`p${++nextJob}`);
      if (answer instanceof Error) throw answer;
      return answer;
    },
    async startGameAnalysis(pgn) {
      gameCalls.push(pgn);
      const answer = gameAnswers.shift() ?? { job_id: `g${++nextJob}`, status: 'running', results: {} };
      if (answer instanceof Error) throw answer;
      return answer;
    },
    async followJob(path, relayId, onEvent) {
      const stream = { relayId, path, send: onEvent, released: false };
      streams.push(stream);
      return () => void (stream.released = true);
    },
  };
  const readinessSeen: string[] = [];
  store.subscribe((s, prev) => {
    if (s.readiness !== prev.readiness) readinessSeen.push(s.readiness);
  });
  const start = () => {
    store.setState({
      token: 't',
      coachingSessionId: 's1',
      boardState: { fen: FEN_A, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white', ...board },
    });
    return createAnalysisController(store, services);
  };
  const open = () => streams.filter((s) => !s.released);
  const moveTo = (fen: string) => {
    const s = store.getState();
    const cached = s.getFenReadiness(fen);
    store.setState({
      boardState: { ...s.boardState!, fen },
      readiness: cached ?? 'pending',
      stockfishResult: null,
      positionFeatures: null,
    });
  };
  return { store, services, positionAnswers, gameAnswers, positionCalls, gameCalls, streams, open, start, moveTo, readinessSeen };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
/** Lets the board rest on a position it moved to, so its analysis starts. */
const settle = () => vi.advanceTimersByTimeAsync(TRIGGER_DELAY_MS);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  // No key stays held for the next test.
  noteStepKeyDown(Number.NEGATIVE_INFINITY);
  noteKeyUp();
  vi.useRealTimers();
});

describe('position readiness', () => {
  // Each row: the start answers (an Error for a failed start), then steps on the open stream:
  // an event type, or "+<ms>" to let time pass; then the readiness reached, the starts sent
  // and the streams still open.
  type Row = [name: string, answers: (AnalysisStartResponse | Error)[], steps: string[], readiness: string, starts: number, open: number];
  const answer = (status: string): AnalysisStartResponse => ({ job_id: 'j', status, results: {} }) as AnalysisStartResponse;
  const fail = new Error('HTTP 503');
  it.each<Row>([
    ['start answer p_deep_done', [answer('p_deep_done')], ['+60000'], 'full_done', 1, 0],
    ['start answer p_quick_done', [answer('p_quick_done')], [], 'quick_done', 1, 1],
    ['p_quick_done event', [], ['p_quick_done'], 'quick_done', 1, 1],
    ['p_quick_done then p_deep_done', [], ['p_quick_done', 'p_deep_done'], 'full_done', 1, 0],
    ['done while running', [], ['done'], 'quick_done', 1, 0],
    ['done after p_deep_done', [], ['p_deep_done', 'done'], 'full_done', 1, 0],
    ['watchdog while running', [], ['+59999'], 'running', 1, 1],
    ['watchdog at 60 s while running', [], ['+60000'], 'quick_done', 1, 0],
    ['watchdog after p_quick_done', [], ['p_quick_done', '+60000'], 'quick_done', 1, 0],
    ['unknown and malformed events', [], ['wat', 'stockfish', 'game_summary'], 'running', 1, 1],
    ['error event restarts at once', [], ['error'], 'running', 2, 1],
    ['error after p_quick_done restarts at once', [], ['p_quick_done', 'error'], 'running', 2, 1],
    ['a second error waits 1 s', [], ['error', 'error'], 'pending', 2, 0],
    ['a second error, 1 s later', [], ['error', 'error', '+1000'], 'running', 3, 1],
    ['a failed start is retried once', [fail], [], 'running', 2, 1],
    ['a failed retry waits 1 s', [fail, fail], ['+999'], 'pending', 2, 0],
    ['a failed retry, 1 s later', [fail, fail], ['+1000'], 'running', 3, 1],
    ['two failed rounds wait 2 s', [fail, fail, fail, fail], ['+1000', '+1999'], 'pending', 4, 0],
    ['two failed rounds, 2 s later', [fail, fail, fail, fail], ['+1000', '+2000'], 'running', 5, 1],
    ['an answer without a job id counts as a failure', [{ status: 'running' } as never], [], 'running', 2, 1],
  ])('%s → %s', async (_name, answers, steps, readiness, starts, open) => {
    const h = setup();
    h.positionAnswers.push(...answers);
    h.start();
    await flush();
    for (const step of steps) {
      if (step.startsWith('+')) await vi.advanceTimersByTimeAsync(Number(step.slice(1)));
      else {
        h.open()[0]?.send({ type: step });
        await flush();
      }
    }
    expect(h.store.getState().readiness).toBe(readiness);
    expect(h.positionCalls).toHaveLength(starts);
    expect(h.open()).toHaveLength(open);
  });
});

describe('position analysis', () => {
  it('follows a job from start to the deep result and then lets its stream go', async () => {
    const h = setup();
    h.start();
    await flush();
    expect(h.store.getState().readiness).toBe('running');
    expect(h.positionCalls).toEqual([FEN_A]);
    const [stream] = h.open();
    expect(stream.relayId).toBe('pos-p1');
    expect(stream.path).toBe('/analysis/jobs/p1/events');

    stream.send({ type: 'stockfish', eval: stockfish(FEN_A) });
    stream.send({ type: 'position_features', features: { material_balance_cp: 0 } });
    stream.send({ type: 'game_summary', summary: { opening_name: 'King pawn' } });
    stream.send({ type: 'p_quick_done' });
    expect(h.store.getState()).toMatchObject({
      readiness: 'quick_done', stockfishResult: { score_cp: 30 }, positionFeatures: { material_balance_cp: 0 },
      gameSummary: { opening_name: 'King pawn' },
    });
    expect(h.store.getState().getFenReadiness(FEN_A)).toBe('quick_done');

    stream.send({ type: 'p_deep_done' });
    expect(h.store.getState().readiness).toBe('full_done');
    expect(h.store.getState().getFenReadiness(FEN_A)).toBe('full_done');
    expect(h.open()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(h.positionCalls).toHaveLength(1);
  });

  it.each([
    ['p_deep_done', 'full_done', 0],
    ['p_quick_done', 'quick_done', 1],
  ] as const)('a start answer "%s" sets %s and opens %i streams', async (status, readiness, streams) => {
    const h = setup();
    h.positionAnswers.push({ job_id: 'j', status, results: { stockfish: stockfish(FEN_A) } });
    h.start();
    await flush();
    expect(h.store.getState().readiness).toBe(readiness);
    expect(h.store.getState().stockfishResult?.computed_for_fen).toBe(FEN_A);
    expect(h.open()).toHaveLength(streams);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.store.getState().readiness).toBe(readiness);
  });

  it.each([
    ['done while running', [{ type: 'done' }], 'quick_done'],
    ['done after the quick result', [{ type: 'p_quick_done' }, { type: 'done' }], 'quick_done'],
  ])('%s ends the stream with readiness quick_done', async (_name, events, readiness) => {
    const h = setup();
    h.start();
    await flush();
    for (const e of events) h.open()[0].send(e);
    expect(h.store.getState().readiness).toBe(readiness);
    expect(h.open()).toHaveLength(0);
  });

  it('a job silent for 60 seconds leaves "running" for "quick_done" and is let go', async () => {
    const h = setup();
    h.start();
    await flush();
    await vi.advanceTimersByTimeAsync(59_999);
    expect(h.store.getState().readiness).toBe('running');
    expect(h.open()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.store.getState().readiness).toBe('quick_done');
    expect(h.open()).toHaveLength(0);
  });

  it('retries a failed start once at once', async () => {
    const h = setup();
    h.positionAnswers.push(new Error('HTTP 500'));
    h.start();
    await flush();
    expect(h.positionCalls).toHaveLength(2);
    expect(h.open()).toHaveLength(1);
    expect(h.store.getState().readiness).toBe('running');
  });

  it('after the retry fails it backs off 1 s, doubling to 30 s, and a success resets the pause', async () => {
    const h = setup();
    for (let i = 0; i < 20; i++) h.positionAnswers.push(new Error('HTTP 503'));
    h.start();
    await flush();
    expect(h.positionCalls).toHaveLength(2);
    expect(h.store.getState().readiness).toBe('pending');
    expect(h.store.getState().analysisFailing).toBe(true);

    const pauses = [1000, 2000, 4000, 8000, 16000, 30000, 30000];
    for (const [i, pause] of pauses.entries()) {
      await vi.advanceTimersByTimeAsync(pause - 1);
      expect(h.positionCalls).toHaveLength(2 + 2 * i);
      await vi.advanceTimersByTimeAsync(1);
      expect(h.positionCalls).toHaveLength(4 + 2 * i);
    }
    // The next round succeeds; a later double failure starts again at 1 s.
    h.positionAnswers.splice(0);
    await vi.advanceTimersByTimeAsync(30_000);
    const stream = h.open()[0];
    stream.send({ type: 'stockfish', eval: stockfish(FEN_A) });
    expect(h.store.getState().analysisFailing).toBe(false);
    h.positionAnswers.push(new Error('a'), new Error('b'));
    h.moveTo(FEN_B);
    await settle();
    expect(h.store.getState().readiness).toBe('pending');
    const calls = h.positionCalls.length;
    await vi.advanceTimersByTimeAsync(999);
    expect(h.positionCalls).toHaveLength(calls);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.positionCalls).toHaveLength(calls + 1);
  });

  it('a stream error restarts at once the first time and backs off when errors repeat', async () => {
    const h = setup();
    h.start();
    await flush();
    h.open()[0].send({ type: 'error', message: 'Position analysis failed' });
    await flush();
    expect(h.positionCalls).toHaveLength(2);
    h.open()[0].send({ type: 'error', message: 'again' });
    await flush();
    expect(h.store.getState().readiness).toBe('pending');
    expect(h.positionCalls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.positionCalls).toHaveLength(3);
  });

  it('returning to a deeply analysed position shows its results at once and sends nothing', async () => {
    const h = setup();
    h.start();
    await flush();
    h.open()[0].send({ type: 'stockfish', eval: stockfish(FEN_A, 55) });
    h.open()[0].send({ type: 'position_features', features: { material_balance_cp: 300 } });
    h.open()[0].send({ type: 'p_deep_done' });
    h.moveTo(FEN_B);
    await settle();
    expect(h.positionCalls).toEqual([FEN_A, FEN_B]);
    // Same position, other move counters: one cache entry.
    h.moveTo(FEN_A.replace(/0 1$/, '4 9'));
    expect(h.store.getState()).toMatchObject({
      readiness: 'full_done', stockfishResult: { computed_for_fen: FEN_A, score_cp: 55 }, positionFeatures: { material_balance_cp: 300 },
    });
    await settle();
    expect(h.positionCalls).toHaveLength(2);
    // Nothing is pending, so the watcher stays quiet too.
    await vi.advanceTimersByTimeAsync(120_000);
    expect(h.positionCalls).toHaveLength(2);
  });

  it('a position marked analysed without results kept here is asked for again, keeping its readiness', async () => {
    const h = setup();
    h.start();
    await flush();
    h.store.getState().setFenReadiness(FEN_B, 'full_done');
    h.readinessSeen.splice(0);
    h.moveTo(FEN_B);
    await settle();
    expect(h.positionCalls).toEqual([FEN_A, FEN_B]);
    expect(h.readinessSeen).toEqual(['full_done']);
    h.open()[0].send({ type: 'stockfish', eval: stockfish(FEN_B, -20) });
    expect(h.store.getState().stockfishResult?.score_cp).toBe(-20);
  });

  it('returning to a quickly analysed position asks again without passing through "running"', async () => {
    const h = setup();
    h.start();
    await flush();
    h.open()[0].send({ type: 'p_quick_done' });
    h.moveTo(FEN_B);
    await settle();
    h.readinessSeen.splice(0);
    h.moveTo(FEN_A);
    await settle();
    expect(h.positionCalls).toEqual([FEN_A, FEN_B, FEN_A]);
    expect(h.readinessSeen).toEqual(['quick_done']);
  });

  it('a position the board only passes through is never analysed', async () => {
    const h = setup();
    h.start();
    await flush();
    expect(h.positionCalls).toEqual([FEN_A]);
    const first = h.open()[0];
    // Stepping on every 100 ms: A's stream is let go at the first step, nothing starts meanwhile.
    const passed = [FEN_B, 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3', FEN_B];
    for (const fen of passed) {
      h.moveTo(fen);
      await vi.advanceTimersByTimeAsync(100);
      expect(h.positionCalls).toEqual([FEN_A]);
      expect(h.store.getState().readiness).toBe('pending');
    }
    expect(first.released).toBe(true);
    expect(h.open()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(TRIGGER_DELAY_MS - 100);
    expect(h.positionCalls).toEqual([FEN_A, FEN_B]);
    expect(h.open().map((s) => s.relayId)).toEqual(['pos-p2']);
    // A late result of the first job is not shown for the position reached.
    first.send({ type: 'stockfish', eval: stockfish(FEN_A) });
    expect(h.store.getState().stockfishResult).toBeNull();
  });

  it('a held key stepping slower than the board rests holds the start back until it stops, then asks once', async () => {
    const h = setup();
    h.start();
    await flush();
    const passed = [FEN_B, 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3', FEN_B];
    for (const fen of passed) {
      noteStepKeyDown();
      h.moveTo(fen);
      // Frames drawn slowly: more than the rest a click waits for passes between steps.
      await vi.advanceTimersByTimeAsync(TRIGGER_DELAY_MS + 100);
      expect(h.positionCalls).toEqual([FEN_A]);
    }
    // The key is still down: its repeats could go on.
    await vi.advanceTimersByTimeAsync(HELD_KEY_GAP_MS - TRIGGER_DELAY_MS - 200);
    expect(h.positionCalls).toEqual([FEN_A]);
    await vi.advanceTimersByTimeAsync(100);
    expect(h.positionCalls).toEqual([FEN_A, FEN_B]);
    // A single press and release waits only as long as a click.
    noteStepKeyDown();
    h.moveTo(FEN_A);
    noteKeyUp();
    await settle();
    expect(h.positionCalls).toEqual([FEN_A, FEN_B, FEN_A]);
  });

  it('a deeply analysed position reached while stepping cancels the start waiting for the board to rest', async () => {
    const h = setup();
    h.start();
    await flush();
    h.store.getState().setFenReadiness(FEN_B, 'full_done');
    h.store.getState().rememberPositionResults(FEN_B, { stockfish: stockfish(FEN_B) });
    h.moveTo('r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
    await vi.advanceTimersByTimeAsync(100);
    h.moveTo(FEN_B);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.positionCalls).toEqual([FEN_A]);
    expect(h.store.getState().readiness).toBe('full_done');
  });

  it('never shows a result for a position the board has left', async () => {
    const h = setup();
    h.start();
    await flush();
    const first = h.open()[0];
    first.send({ type: 'p_deep_done' });
    h.moveTo(FEN_B);
    await settle();
    const second = h.open()[0];
    // Late events of the old job and a result computed for another position.
    first.send({ type: 'stockfish', eval: stockfish(FEN_A) });
    second.send({ type: 'stockfish', eval: stockfish(FEN_A) });
    expect(h.store.getState().stockfishResult).toBeNull();
    second.send({ type: 'stockfish', eval: stockfish(FEN_B) });
    expect(h.store.getState().stockfishResult?.computed_for_fen).toBe(FEN_B);
  });

  it('drops the answer of a start that was overtaken by a move, and events of a position left for a cached one', async () => {
    const h = setup();
    let release!: (a: AnalysisStartResponse) => void;
    h.services.startAnalysis = vi.fn(
      () => new Promise<AnalysisStartResponse>((resolve) => (release = resolve)),
    );
    h.start();
    await flush();
    const slowA = release;
    h.moveTo(FEN_B);
    await settle();
    slowA({ job_id: 'old', status: 'p_deep_done', results: { stockfish: stockfish(FEN_A), position_features: { material_balance_cp: 900 } as never } });
    await flush();
    expect(h.store.getState()).toMatchObject({ readiness: 'running', stockfishResult: null, positionFeatures: null });
    expect(h.store.getState().getFenReadiness(FEN_A)).toBeNull();

    release(running('b'));
    await flush();
    h.store.getState().setFenReadiness(FEN_A, 'full_done');
    h.store.getState().rememberPositionResults(FEN_A, { stockfish: stockfish(FEN_A) });
    h.moveTo(FEN_A);
    await settle();
    // B's stream stays open, but nothing it says touches position A.
    const stream = h.open()[0];
    expect(stream.relayId).toBe('pos-b');
    stream.send({ type: 'position_features', features: { material_balance_cp: -500 } });
    stream.send({ type: 'error', message: 'x' });
    expect(h.store.getState()).toMatchObject({ readiness: 'full_done', positionFeatures: null, stockfishResult: { computed_for_fen: FEN_A } });
  });

  it('survives events that are malformed, unknown or out of range', async () => {
    const h = setup();
    h.start();
    await flush();
    const stream = h.open()[0];
    for (const bad of [
      null, 'text', 42, [], { no: 'type' }, { type: 'stockfish' }, { type: 'stockfish', eval: { lines: 'x' } },
      { type: 'position_features', features: 'x' }, { type: 'game_summary' }, { type: 'wat' }, { type: 'sequence_analysis', sequences: [] },
    ]) {
      stream.send(bad);
    }
    expect(h.store.getState()).toMatchObject({ readiness: 'running', stockfishResult: null, positionFeatures: null, gameSummary: null });
    stream.send({
      type: 'stockfish',
      eval: { ...stockfish(FEN_A), score_cp: Number.NaN, lines: [{ rank: 1, move_uci: 'e7e5', move_san: 'e5', score_cp: 'big', pv: 'no' }, { rank: 2 }] },
    });
    expect(h.store.getState().stockfishResult).toMatchObject({
      score_cp: null, lines: [{ move_san: 'e5', score_cp: null, score_mate: null, pv: [] }],
    });
  });

  it('starts nothing without a sign-in token or a session, and everything stops when disposed', async () => {
    const h = setup();
    h.store.setState({ token: null, coachingSessionId: 's1', boardState: { fen: FEN_A, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' } });
    const idle = createAnalysisController(h.store, h.services);
    await flush();
    expect(h.positionCalls).toHaveLength(0);
    idle.dispose();

    const controller = h.start();
    await flush();
    expect(h.open()).toHaveLength(1);
    controller.dispose();
    expect(h.open()).toHaveLength(0);
    h.moveTo(FEN_B);
    await vi.advanceTimersByTimeAsync(400_000);
    expect(h.positionCalls).toHaveLength(1);
  });
});

describe('a start asked for as the session opened', () => {
  it.each([
    ['takes it over instead of asking again', 's1', FEN_A, null, 0],
    ['asks itself for another session', 's0', FEN_A, null, 1],
    ['asks itself for another position', 's1', FEN_B, null, 1],
    ['asks itself for another game text', 's1', FEN_A, PGN, 1],
  ] as const)('%s', async (_name, sessionId, fen, pgn, asked) => {
    const h = setup();
    const taken: string[] = [];
    const early = { sessionId, fen, pgn, answer: Promise.resolve(running('early')) };
    h.services.takeStarted = (atFen, atPgn, atSession) => {
      taken.push(atFen);
      return atSession === early.sessionId && atFen === early.fen && atPgn === early.pgn ? early.answer : null;
    };
    h.start();
    await flush();
    expect(taken).toEqual([FEN_A]);
    expect(h.positionCalls).toHaveLength(asked);
    expect(h.open().map((stream) => stream.relayId)).toEqual([asked ? 'pos-p1' : 'pos-early']);
  });

  it('retries with a start of its own when the taken-over one failed', async () => {
    const h = setup();
    let offered = false;
    h.services.takeStarted = () => (offered ? null : ((offered = true), Promise.reject(new Error('HTTP 503'))));
    h.start();
    await flush();
    expect(h.positionCalls).toEqual([FEN_A]);
    expect(h.open().map((stream) => stream.relayId)).toEqual(['pos-p1']);
  });
});

describe('game analysis', () => {
  /** A workspace whose position has its first evaluation in the start answer, so the game's analysis follows at once. */
  const looked = (board: Partial<BoardState>) => {
    const h = setup(board);
    h.positionAnswers.push({ job_id: 'p0', status: 'p_deep_done', results: { stockfish: stockfish(FEN_A) } });
    return h;
  };

  it.each<[string, (h: ReturnType<typeof setup>) => unknown]>([
    ['the first evaluation arrives', (h) => h.open()[0].send({ type: 'stockfish', eval: stockfish(FEN_A) })],
    ['the position stream fails', (h) => h.open()[0].send({ type: 'error', message: 'x' })],
    ['the quick look is done without a result', (h) => h.open()[0].send({ type: 'p_quick_done' })],
  ])('asks for the game analysis once %s, not before', async (_name, event) => {
    const h = setup({ pgn: PGN });
    h.start();
    await flush();
    expect(h.positionCalls).toEqual([FEN_A]);
    await vi.advanceTimersByTimeAsync(GAME_AFTER_FIRST_LOOK_MAX_MS - 1);
    expect(h.gameCalls).toEqual([]);
    await event(h);
    await flush();
    expect(h.gameCalls).toEqual([PGN]);
  });

  it('asks for the game analysis after five seconds without a first evaluation', async () => {
    const h = setup({ pgn: PGN });
    h.start();
    await vi.advanceTimersByTimeAsync(GAME_AFTER_FIRST_LOOK_MAX_MS);
    expect(h.gameCalls).toEqual([PGN]);
  });

  it('shows the evaluations, then the key positions, and caches the game for the workspace', async () => {
    const h = looked({ pgn: PGN });
    h.start();
    await flush();
    expect(h.gameCalls).toEqual([PGN]);
    expect(h.store.getState().gameAnalysisReadiness).toBe('running');
    const stream = h.open().find((s) => s.relayId.startsWith('game-'))!;
    expect(stream.path).toBe('/game-analysis/jobs/g1/events');

    stream.send({ type: 'g_evals_done', data: { game_analysis: gameResult() } });
    expect(h.store.getState().gameAnalysisReadiness).toBe('done');
    expect(h.store.getState().gameAnalysisResult?.key_positions).toBeUndefined();
    expect(h.store.getState().getFenReadiness(FEN_B)).toBe('quick_done');
    expect(stream.released).toBe(false);

    const kp = [{ half_move: 2, move_san: 'e5', fen_before: FEN_B, axes: ['error'], key_reason: 'A blunder' }];
    stream.send({ type: 'g_key_positions_done', data: { key_positions: kp } });
    expect(h.store.getState().gameAnalysisResult?.key_positions).toEqual(kp);
    expect(stream.released).toBe(true);

    // Another game text and back: the second visit is answered from the cache.
    h.store.setState({ boardState: { ...h.store.getState().boardState!, pgn: '1. d4 *' } });
    await flush();
    h.store.setState({ boardState: { ...h.store.getState().boardState!, pgn: PGN } });
    await flush();
    expect(h.gameCalls).toEqual([PGN, '1. d4 *']);
    expect(h.store.getState().gameAnalysisResult?.key_positions).toEqual(kp);
  });

  it.each([
    ['a position alone', `[FEN "${FEN_A}"]\n\n*`],
    ['headers and a result only', '[White "A"]\n[Black "B"]\n\n{ no moves } 1-0'],
  ])('asks no game analysis for %s, and the position is still analysed', async (_name, pgn) => {
    const h = setup({ pgn });
    h.start();
    await flush();
    expect(h.gameCalls).toEqual([]);
    expect(h.positionCalls).toEqual([FEN_A]);
    expect(h.store.getState().gameAnalysisReadiness).toBe('idle');
  });

  it('asks a failed game analysis once more after 2 s, then again only once the service answers again', async () => {
    const h = looked({ pgn: PGN });
    h.gameAnswers.push(new Error('Request failed'), new Error('Request failed'));
    h.start();
    await flush();
    expect(h.gameCalls).toEqual([PGN]);
    expect(h.store.getState().gameAnalysisReadiness).toBe('idle');
    await vi.advanceTimersByTimeAsync(GAME_RETRY_MS - 1);
    expect(h.gameCalls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.gameCalls).toHaveLength(2);
    // The second failure waits for a sign that the service is back: no more asks in the meantime.
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.gameCalls).toHaveLength(2);

    // The position's analysis fails, then succeeds: the game is asked for once more, and its stream fails.
    h.positionAnswers.push(new Error('a'), new Error('b'));
    h.moveTo(FEN_B);
    await settle();
    expect(h.store.getState().analysisFailing).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    h.open().find((s) => s.relayId.startsWith('pos-'))!.send({ type: 'stockfish', eval: stockfish(FEN_B) });
    await flush();
    expect(h.gameCalls).toEqual([PGN, PGN, PGN]);
    h.open().find((s) => s.relayId.startsWith('game-'))!.send({ type: 'error', message: 'Game analysis failed' });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.gameCalls).toHaveLength(3);
  });

  it('follows the last job as "game-axis2-" when a cached game still lacks its key positions', async () => {
    const h = looked({ pgn: PGN });
    h.gameAnswers.push({ job_id: 'g1', status: 'g_evals_done', results: { game_analysis: gameResult() } });
    h.start();
    await flush();
    expect(h.store.getState().gameAnalysisReadiness).toBe('done');
    h.store.setState({ boardState: { ...h.store.getState().boardState!, pgn: '1. d4 *' } });
    await flush();
    h.store.setState({ boardState: { ...h.store.getState().boardState!, pgn: PGN } });
    await flush();
    const axis2 = h.open().find((s) => s.relayId.startsWith('game-axis2-'))!;
    expect(axis2.relayId).toBe('game-axis2-g1');
    axis2.send({ type: 'g_key_positions_done', data: { key_positions: [] } });
    expect(h.store.getState().gameAnalysisResult?.key_positions).toEqual([]);
    expect(axis2.released).toBe(true);
  });

  it('a stream that fails after the evaluations keeps them shown and lets the stream go', async () => {
    const h = looked({ pgn: PGN });
    h.start();
    await flush();
    const stream = h.open().find((s) => s.relayId.startsWith('game-'))!;
    stream.send({ type: 'g_evals_done', data: { game_analysis: gameResult() } });
    stream.send({ type: 'error', message: 'Stream error: connection reset' });
    expect(stream.released).toBe(true);
    expect(h.store.getState()).toMatchObject({ gameAnalysisReadiness: 'idle', gameAnalysisResult: { result: '*' } });
    expect(h.store.getState().gameAnalysisResult?.key_positions).toBeUndefined();
  });

  it('key positions that are not a list leave the shown result as it was', async () => {
    const h = looked({ pgn: PGN });
    h.start();
    await flush();
    const stream = h.open().find((s) => s.relayId.startsWith('game-'))!;
    stream.send({ type: 'g_evals_done', data: { game_analysis: gameResult() } });
    const shown = h.store.getState().gameAnalysisResult;
    stream.send({ type: 'g_key_positions_done', data: { key_positions: 'not a list' } });
    expect(stream.released).toBe(true);
    expect(h.store.getState().gameAnalysisResult).toBe(shown);
  });

  it('a start answer with the evaluations and key positions opens no stream', async () => {
    const h = looked({ pgn: PGN });
    h.gameAnswers.push({ job_id: 'g1', status: 'g_evals_done', results: { game_analysis: gameResult(true) } });
    h.start();
    await flush();
    expect(h.store.getState().gameAnalysisResult?.key_positions).toEqual([]);
    expect(h.open().filter((s) => s.relayId.startsWith('game'))).toHaveLength(0);
  });

  it.each([
    ['a failed start', (h: ReturnType<typeof setup>) => h.gameAnswers.push(new Error('HTTP 500')), async () => undefined],
    ['the 300-second watchdog', () => undefined, () => vi.advanceTimersByTimeAsync(300_000)],
    ['an error event', () => undefined, async (h: ReturnType<typeof setup>) => h.open().find((s) => s.relayId.startsWith('game-'))!.send({ type: 'error', message: 'x' })],
    ['a done event', () => undefined, async (h: ReturnType<typeof setup>) => h.open().find((s) => s.relayId.startsWith('game-'))!.send({ type: 'done' })],
  ])('%s leaves the game analysis "idle" with no result', async (_name, before, after) => {
    const h = looked({ pgn: PGN });
    before(h);
    h.start();
    await flush();
    await after(h);
    expect(h.store.getState()).toMatchObject({ gameAnalysisReadiness: 'idle', gameAnalysisResult: null });
    expect(h.open().filter((s) => s.relayId.startsWith('game'))).toHaveLength(0);
  });
});

describe('backoffDelay', () => {
  it.each([[0, 0], [1, 1000], [2, 2000], [5, 16000], [6, 30000], [40, 30000]])('%i failures → %i ms', (n, ms) => {
    expect(backoffDelay(n)).toBe(ms);
  });
});
