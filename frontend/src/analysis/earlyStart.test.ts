import type { AnalysisStartResponse } from '../api/wire/analysis';
import { fenKey } from '../chess';
import type { JobEventHandler } from '../streams';
import {
  EARLY_START_KEPT_MS,
  followJobOrEarly,
  positionNeedsAsking,
  startPositionEarly,
  takeEarlyStart,
  type FollowJob,
} from './earlyStart';

const FEN = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1';
const SAME_PLACE = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 7';
const OTHER = 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2';

/** Streams opened by a test: each with its path, relay id, event handler and whether it was released. */
function streams() {
  const opened: Array<{ path: string; relayId: string; send: JobEventHandler; released: boolean }> = [];
  const follow: FollowJob = (path, onEvent, relayId) => {
    const stream = { path, relayId, send: onEvent, released: false };
    opened.push(stream);
    return Promise.resolve(() => void (stream.released = true));
  };
  return { opened, follow };
}

function early(
  answer: Promise<AnalysisStartResponse> = Promise.resolve({ job_id: 'j1', status: 'running', results: {} }),
  follow: FollowJob = streams().follow,
) {
  const calls: unknown[][] = [];
  startPositionEarly(
    's1',
    FEN,
    '1. e4 *',
    (...args) => {
      calls.push(args);
      return answer;
    },
    follow,
  );
  return calls;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  // Nothing is left waiting for the next test.
  vi.advanceTimersByTime(EARLY_START_KEPT_MS + 1);
  takeEarlyStart('', '', null);
  vi.useRealTimers();
});

describe('an early position start', () => {
  it('asks the service at once and is taken over once by the same session, position and game', async () => {
    const calls = early();
    expect(calls).toEqual([[FEN, '1. e4 *', 's1']]);
    expect(takeEarlyStart('s2', FEN, '1. e4 *')).toBeNull();
    expect(takeEarlyStart('s1', OTHER, '1. e4 *')).toBeNull();
    expect(takeEarlyStart('s1', FEN, null)).toBeNull();
    // The move counters do not make another position.
    await expect(takeEarlyStart('s1', SAME_PLACE, '1. e4 *')).resolves.toMatchObject({ job_id: 'j1' });
    expect(takeEarlyStart('s1', FEN, '1. e4 *')).toBeNull();
  });

  it('is left alone once it has waited too long', () => {
    early();
    vi.advanceTimersByTime(EARLY_START_KEPT_MS + 1);
    expect(takeEarlyStart('s1', FEN, '1. e4 *')).toBeNull();
  });

  it('hands a failure to the one who takes it over', async () => {
    early(Promise.reject(new Error('HTTP 503')));
    await expect(takeEarlyStart('s1', FEN, '1. e4 *')).rejects.toThrow('HTTP 503');
  });

  it("follows the job's events once answered and hands them over, in order, to the workspace", async () => {
    const { opened, follow } = streams();
    early(undefined, follow);
    await vi.advanceTimersByTimeAsync(0);
    expect(opened.map(({ path, relayId }) => [path, relayId])).toEqual([['/analysis/jobs/j1/events', 'pos-j1']]);
    opened[0].send({ type: 'stockfish' });
    opened[0].send({ type: 'position_features' });

    const seen: unknown[] = [];
    const notFollowedAgain = streams();
    const release = await followJobOrEarly('/analysis/jobs/j1/events', 'pos-j1', (event) => seen.push(event), notFollowedAgain.follow);
    opened[0].send({ type: 'p_quick_done' });
    expect(seen).toEqual([{ type: 'stockfish' }, { type: 'position_features' }, { type: 'p_quick_done' }]);
    expect(notFollowedAgain.opened).toEqual([]);
    // Taken over: it stays open past the wait, until its new owner lets it go.
    await vi.advanceTimersByTimeAsync(EARLY_START_KEPT_MS + 1);
    expect(opened[0].released).toBe(false);
    release();
    expect(opened[0].released).toBe(true);

    // Taken once: the next follower of the same job gets a stream of its own.
    const again = streams();
    await followJobOrEarly('/analysis/jobs/j1/events', 'pos-j1', () => undefined, again.follow);
    expect(again.opened).toHaveLength(1);
  });

  it('follows nothing for a failed start, one already analysed deeply, or one overtaken by another start', async () => {
    const { opened, follow } = streams();
    early(Promise.reject(new Error('HTTP 503')), follow);
    early(Promise.resolve({ job_id: 'j2', status: 'p_deep_done', results: {} }), follow);
    let answer!: (value: AnalysisStartResponse) => void;
    early(new Promise((resolve) => (answer = resolve)), follow);
    early(Promise.resolve({ job_id: 'j4', status: 'running', results: {} }), follow);
    answer({ job_id: 'j3', status: 'running', results: {} });
    await vi.advanceTimersByTimeAsync(0);
    expect(opened.map((stream) => stream.relayId)).toEqual(['pos-j4']);
  });

  it('closes a stream nobody takes over, and another job is followed on its own', async () => {
    const { opened, follow } = streams();
    early(undefined, follow);
    await vi.advanceTimersByTimeAsync(0);
    const other = streams();
    await followJobOrEarly('/analysis/jobs/j9/events', 'pos-j9', () => undefined, other.follow);
    expect(other.opened.map((stream) => stream.path)).toEqual(['/analysis/jobs/j9/events']);
    expect(opened[0].released).toBe(false);
    await vi.advanceTimersByTimeAsync(EARLY_START_KEPT_MS + 1);
    expect(opened[0].released).toBe(true);
  });

  it.each([
    ['never analysed', {}, {}, true],
    ['analysed quickly', { [FEN]: 'quick_done' }, { [FEN]: {} }, true],
    ['analysed deeply, results not kept', { [FEN]: 'full_done' }, {}, true],
    ['analysed deeply, results kept', { [FEN]: 'full_done' }, { [FEN]: {} }, false],
  ] as const)('is needed for a position %s: %s', (_name, readiness, results, needed) => {
    const key = (cache: Record<string, unknown>) => Object.fromEntries(Object.entries(cache).map(([fen, v]) => [fenKey(fen), v]));
    const state = { fenReadinessCache: key(readiness), positionResultCache: key(results) } as Parameters<typeof positionNeedsAsking>[0];
    expect(positionNeedsAsking(state, FEN)).toBe(needed);
  });
});
