// The first position of a session opened from the library or a link is asked for as soon as the
// session is known, while the program is still building the board and drawing the workspace;
// the workspace's analysis takes the answer over instead of asking again. Once answered, the
// job's events are followed at once too and kept until the workspace takes them over, so the
// first evaluation is already in the page when the workspace's analysis starts.
import { analysisEventsPath, startAnalysis } from '../api/endpoints';
import type { AnalysisStartResponse } from '../api/wire/analysis';
import { fenKey } from '../chess';
import type { AppState } from '../store/types';
import { getJobStream, type JobEventHandler, type Unsubscribe } from '../streams';

/** Past this, a start not taken over is left alone: the workspace asks afresh. */
export const EARLY_START_KEPT_MS = 10_000;

interface EarlyStart {
  readonly key: string;
  readonly at: number;
  readonly answer: Promise<AnalysisStartResponse>;
}

let waiting: EarlyStart | null = null;

export type FollowJob = (path: string, onEvent: JobEventHandler, relayId: string) => Promise<Unsubscribe>;

/** The relay id the workspace's analysis follows a position job under. */
export const positionRelayId = (jobId: string) => `pos-${jobId}`;

interface EarlyStream {
  readonly path: string;
  readonly events: unknown[];
  readonly release: Promise<Unsubscribe>;
  handler: JobEventHandler | null;
  expiry: ReturnType<typeof setTimeout> | null;
}

let following: EarlyStream | null = null;

function dropEarlyStream(): void {
  const stream = following;
  following = null;
  if (!stream) return;
  if (stream.expiry) clearTimeout(stream.expiry);
  void stream.release.then((release) => release()).catch(() => undefined);
}

function followEarly(jobId: string, follow: FollowJob): void {
  dropEarlyStream();
  const path = analysisEventsPath(encodeURIComponent(jobId));
  const events: unknown[] = [];
  let stream: EarlyStream | null = null;
  const release = follow(
    path,
    (event) => {
      if (stream?.handler) stream.handler(event);
      else events.push(event);
    },
    positionRelayId(jobId),
  );
  stream = { path, events, release, handler: null, expiry: null };
  // Left unclaimed (the workspace never came, or asked for another position): closed.
  stream.expiry = setTimeout(() => following === stream && dropEarlyStream(), EARLY_START_KEPT_MS);
  release.catch(() => undefined);
  following = stream;
}

/**
 * Follows a job's events: the stream opened early for this very job when there is one (its
 * events so far are handed over first, in order), else a new one.
 */
export function followJobOrEarly(path: string, relayId: string, onEvent: JobEventHandler, follow: FollowJob = getJobStream): Promise<Unsubscribe> {
  const stream = following;
  if (!stream || stream.path !== path) return follow(path, onEvent, relayId);
  following = null;
  if (stream.expiry) clearTimeout(stream.expiry);
  for (const event of stream.events.splice(0)) onEvent(event);
  stream.handler = onEvent;
  return stream.release;
}

const keyOf = (sessionId: string, fen: string, pgn: string | null) => `${sessionId}\n${fenKey(fen)}\n${pgn ?? ''}`;

/**
 * Whether opening the board on `fen` asks the service for its analysis: always, unless it was
 * analysed deeply before and its results are still kept.
 */
export function positionNeedsAsking(state: Pick<AppState, 'fenReadinessCache' | 'positionResultCache'>, fen: string): boolean {
  const key = fenKey(fen);
  return state.fenReadinessCache[key] !== 'full_done' || !state.positionResultCache[key];
}

/**
 * How long opening a session waits for the service to take its first position before drawing
 * the workspace: the job's events are then followed before the first drawing holds the page,
 * and the first evaluation is drawn as soon as it comes instead of after that drawing.
 */
export const EARLY_ANSWER_WAIT_MS = 150;

/** Resolves once `work` has settled, or after `ms` if it takes longer; never rejects. */
export function settledWithin(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    work.then(done, done);
  });
}

/**
 * Asks for the analysis of a session's first position now; the workspace takes the answer over.
 * The promise returned settles once the answer has been handled (its events followed).
 */
export function startPositionEarly(
  sessionId: string,
  fen: string,
  pgn: string | null,
  start: typeof startAnalysis = startAnalysis,
  follow: FollowJob = getJobStream,
): Promise<void> {
  const answer = start(fen, pgn, sessionId);
  const early: EarlyStart = { key: keyOf(sessionId, fen, pgn), at: Date.now(), answer };
  waiting = early;
  // Followed as soon as it is answered, unless another start came since or it has nothing more
  // to say. A failure reaches whoever takes the answer over; one never taken is not reported.
  return answer.then(
    (started) => {
      const unfinished = started.status !== 'p_deep_done' && typeof started.job_id === 'string' && started.job_id !== '';
      if (waiting === early && unfinished) followEarly(started.job_id, follow);
    },
    () => undefined,
  );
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
