import type { AnalysisStartResponse } from '../api/wire/analysis';
import { fenKey } from '../chess';
import { EARLY_START_KEPT_MS, positionNeedsAsking, startPositionEarly, takeEarlyStart } from './earlyStart';

const FEN = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1';
const SAME_PLACE = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 7';
const OTHER = 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2';

function early(answer: Promise<AnalysisStartResponse> = Promise.resolve({ job_id: 'j1', status: 'running', results: {} })) {
  const calls: unknown[][] = [];
  startPositionEarly('s1', FEN, '1. e4 *', (...args) => {
    calls.push(args);
    return answer;
  });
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
