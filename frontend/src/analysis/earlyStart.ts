// The first position of a session opened from the library or a link is asked for as soon as the
// session is known, while the program is still building the board and drawing the workspace;
// the workspace's analysis takes the answer over instead of asking again. The workspace starts
// later than the service could begin, and the first look at a position waits on nothing else.
import { startAnalysis } from '../api/endpoints';
import type { AnalysisStartResponse } from '../api/wire/analysis';
import { fenKey } from '../chess';
import type { AppState } from '../store/types';

/** Past this, a start not taken over is left alone: the workspace asks afresh. */
export const EARLY_START_KEPT_MS = 10_000;

interface EarlyStart {
  readonly key: string;
  readonly at: number;
  readonly answer: Promise<AnalysisStartResponse>;
}

let waiting: EarlyStart | null = null;

const keyOf = (sessionId: string, fen: string, pgn: string | null) => `${sessionId}\n${fenKey(fen)}\n${pgn ?? ''}`;

/**
 * Whether opening the board on `fen` asks the service for its analysis: always, unless it was
 * analysed deeply before and its results are still kept.
 */
export function positionNeedsAsking(state: Pick<AppState, 'fenReadinessCache' | 'positionResultCache'>, fen: string): boolean {
  const key = fenKey(fen);
  return state.fenReadinessCache[key] !== 'full_done' || !state.positionResultCache[key];
}

/** Asks for the analysis of a session's first position now; the workspace takes the answer over. */
export function startPositionEarly(
  sessionId: string,
  fen: string,
  pgn: string | null,
  start: typeof startAnalysis = startAnalysis,
): void {
  const answer = start(fen, pgn, sessionId);
  // A failure reaches whoever takes the answer over; one never taken is not reported.
  answer.catch(() => undefined);
  waiting = { key: keyOf(sessionId, fen, pgn), at: Date.now(), answer };
}

/** The early start of exactly this session, position and game, once; null when there is none. */
export function takeEarlyStart(sessionId: string, fen: string, pgn: string | null): Promise<AnalysisStartResponse> | null {
  const early = waiting;
  if (!early) return null;
  if (Date.now() - early.at > EARLY_START_KEPT_MS) waiting = null;
  else if (early.key === keyOf(sessionId, fen, pgn)) {
    waiting = null;
    return early.answer;
  }
  return null;
}
