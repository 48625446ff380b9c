// Follows the analysis of the board position and of the session's game while the workspace is
// shown: starts the service's jobs, applies their events to the store and keeps per-workspace
// caches. Free of React; the AnalysisController component mounts one per workspace.
import type { StoreApi } from 'zustand';
import { analysisEventsPath, gameAnalysisEventsPath, startAnalysis, startGameAnalysis } from '../api/endpoints';
import type { AnalysisStartResponse, GameAnalysisResult, GameAnalysisStartResponse } from '../api/wire/analysis';
import { heldKeyWait } from '../board/heldKeys';
import { fenKey } from '../chess';
import type { AppState } from '../store/types';
import type { JobEventHandler, Unsubscribe } from '../streams';
import { followJobOrEarly, positionNeedsAsking, positionRelayId, takeEarlyStart } from './earlyStart';
import { gameTextHasMoves } from './gameText';
import {
  isRecord, readGameAnalysis, readGameSummary, readKeyPositions, readPositionFeatures, readStockfishResult,
} from './wireRecords';

export const POSITION_WATCHDOG_MS = 60_000;
export const GAME_WATCHDOG_MS = 300_000;
/**
 * A position the board only passes through (stepping through a game) is not analysed: after a
 * move the start waits this long for the board to settle, and as long again after a held key's
 * last repeat. The first position starts at once.
 */
export const TRIGGER_DELAY_MS = 250;
/**
 * The game's analysis waits for the first evaluation of the board's position (both share the
 * service's engines, and the position is what the user looks at first), at most this long.
 */
export const GAME_AFTER_FIRST_LOOK_MAX_MS = 5_000;
/** A failed game analysis is asked for once more after this pause (a passing fault). */
export const GAME_RETRY_MS = 2_000;
const BACKOFF_FIRST_MS = 1_000;
const BACKOFF_MAX_MS = 30_000;

/** Pause before the next automatic restart after `failures` failures in a row (0: none). */
export function backoffDelay(failures: number): number {
  if (failures <= 0) return 0;
  return Math.min(BACKOFF_FIRST_MS * 2 ** (failures - 1), BACKOFF_MAX_MS);
}

/** What the controller asks of the outside world; tests hand in their own. */
export interface AnalysisServices {
  startAnalysis(fen: string, pgn: string | null, coachingSessionId: string): Promise<AnalysisStartResponse>;
  startGameAnalysis(pgn: string): Promise<GameAnalysisStartResponse>;
  followJob(path: string, relayId: string, onEvent: JobEventHandler): Promise<Unsubscribe>;
  /** A start of this very analysis already asked for (as the session opened), taken over once. */
  takeStarted?(fen: string, pgn: string | null, coachingSessionId: string): Promise<AnalysisStartResponse> | null;
}

export const serviceAnalysis: AnalysisServices = {
  startAnalysis,
  startGameAnalysis,
  followJob: (path, relayId, onEvent) => followJobOrEarly(path, relayId, onEvent),
  takeStarted: (fen, pgn, coachingSessionId) => takeEarlyStart(coachingSessionId, fen, pgn),
};

export interface AnalysisControllerHandle {
  dispose(): void;
}

interface PositionJob {
  gen: number;
  fen: string;
  sessionId: string;
}

interface GameCacheEntry {
  result: GameAnalysisResult;
  keyPositionsArrived: boolean;
  /** The job that produced it, still able to send the key positions. */
  jobId: string;
}

type Timer = ReturnType<typeof setTimeout>;

const jobIdOf = (answer: unknown): string | null =>
  isRecord(answer) && typeof answer.job_id === 'string' && answer.job_id !== '' ? answer.job_id : null;

export function createAnalysisController(
  store: StoreApi<AppState>,
  services: AnalysisServices = serviceAnalysis,
): AnalysisControllerHandle {
  const state = () => store.getState();
  // Failures seen by an earlier workspace say nothing about this one's service.
  if (state().analysisFailing) store.setState({ analysisFailing: false });

  // Position job
  let positionRelease: Unsubscribe | null = null;
  let positionWatchdog: Timer | null = null;
  let positionGen = 0;
  /** The start request on its way, by its generation. */
  let inFlight: number | null = null;
  let scheduledStart: Timer | null = null;
  let retried = false;
  let failures = 0;
  let backoffTimer: Timer | null = null;
  let lastTriggerKey: string | null = null;
  let lastTrigger: { sessionId: string; fen: string } | null = null;

  // Game job
  let gameRelease: Unsubscribe | null = null;
  let gameWatchdog: Timer | null = null;
  let gameGen = 0;
  let lastGameText: string | null = null;
  const gameCache = new Map<string, GameCacheEntry>();
  /** A game analysis waiting for the position's first evaluation, and its time limit. */
  let gameQueued = false;
  let gameQueueTimer: Timer | null = null;
  /** The game text whose analysis failed last, asked for again once the service answers again. */
  let failedGameText: string | null = null;
  /** The game text that had its one quick retry; a success gives it another. */
  let quickRetried: string | null = null;
  let gameRetryTimer: Timer | null = null;

  let disposed = false;

  const boardIsOn = (fen: string) => {
    const board = state().boardState;
    return board !== null && fenKey(board.fen) === fenKey(fen);
  };

  function releasePositionStream(): void {
    if (positionWatchdog) clearTimeout(positionWatchdog);
    positionWatchdog = null;
    const release = positionRelease;
    positionRelease = null;
    release?.();
  }

  function cancelScheduledStart(): void {
    if (scheduledStart) clearTimeout(scheduledStart);
    scheduledStart = null;
  }

  function releaseGameStream(): void {
    if (gameWatchdog) clearTimeout(gameWatchdog);
    gameWatchdog = null;
    const release = gameRelease;
    gameRelease = null;
    release?.();
  }

  function succeeded(): void {
    failures = 0;
    if (state().analysisFailing) {
      store.setState({ analysisFailing: false });
      // The service answers again: a game analysis lost meanwhile is asked for again.
      retryFailedGame();
    }
    if (backoffTimer) clearTimeout(backoffTimer);
    backoffTimer = null;
  }

  function failed(): void {
    failures += 1;
    if (!state().analysisFailing) store.setState({ analysisFailing: true });
  }

  /** Holds the pending watcher back for `ms`, then lets it look again. */
  function backOff(ms: number): void {
    if (backoffTimer) clearTimeout(backoffTimer);
    backoffTimer = null;
    if (ms <= 0) return;
    backoffTimer = setTimeout(() => {
      backoffTimer = null;
      watchPending();
    }, ms);
  }

  function storeStockfish(value: unknown): boolean {
    const result = readStockfishResult(value);
    if (!result) return false;
    // Kept for a return to its position; shown only while the board is on it.
    state().rememberPositionResults(result.computed_for_fen, { stockfish: result });
    const board = state().boardState;
    if (!board || fenKey(result.computed_for_fen) !== fenKey(board.fen)) return false;
    state().setStockfishResult(result);
    return true;
  }

  function storeFeatures(job: PositionJob, value: unknown): void {
    const features = readPositionFeatures(value);
    if (!features) return;
    state().rememberPositionResults(job.fen, { features });
    if (boardIsOn(job.fen)) state().setPositionFeatures(features);
  }

  /** Shows what is known of the board's position from earlier visits; false when nothing is. */
  function showKnownResults(fen: string): boolean {
    const seen = state().positionResultCache[fenKey(fen)];
    if (!seen) return false;
    const { stockfishResult, positionFeatures } = state();
    const shown = stockfishResult !== null && fenKey(stockfishResult.computed_for_fen) === fenKey(fen);
    store.setState({
      stockfishResult: shown ? stockfishResult : seen.stockfish,
      positionFeatures: shown ? positionFeatures : (seen.features ?? positionFeatures),
    });
    return true;
  }

  function markPosition(job: PositionJob, readiness: 'quick_done' | 'full_done'): void {
    state().setFenReadiness(job.fen, readiness);
    if (boardIsOn(job.fen)) state().setReadiness(readiness);
  }

  function onPositionEvent(job: PositionJob, event: unknown): void {
    if (disposed || job.gen !== positionGen || !isRecord(event)) return;
    if (state().coachingSessionId !== job.sessionId) return;
    switch (event.type) {
      case 'stockfish':
        if (storeStockfish(event.eval)) succeeded();
        break;
      case 'position_features':
        storeFeatures(job, event.features);
        break;
      case 'game_summary': {
        const summary = readGameSummary(event.summary);
        if (summary) state().setGameSummary(summary);
        break;
      }
      case 'p_quick_done':
        succeeded();
        markPosition(job, 'quick_done');
        break;
      case 'p_deep_done':
        retried = false;
        succeeded();
        releasePositionStream();
        markPosition(job, 'full_done');
        break;
      case 'done':
        releasePositionStream();
        if (boardIsOn(job.fen) && state().readiness === 'running') state().setReadiness('quick_done');
        break;
      case 'error':
        releasePositionStream();
        // No first evaluation is coming soon: the game's analysis goes ahead.
        startQueuedGame();
        if (boardIsOn(job.fen)) {
          // The first error after a success restarts at once; further ones back off.
          backOff(backoffDelay(failures));
          failed();
          state().setReadiness('pending');
        }
        break;
      default:
        // Other event types (sequence analyses, newer kinds) are not shown.
        break;
    }
  }

  async function startPosition(keepReadiness: boolean): Promise<void> {
    cancelScheduledStart();
    releasePositionStream();
    const { coachingSessionId, token, boardState } = state();
    if (!coachingSessionId || !token || !boardState) return;
    const job: PositionJob = { gen: ++positionGen, fen: boardState.fen, sessionId: coachingSessionId };
    if (!keepReadiness) state().setReadiness('running');
    inFlight = job.gen;
    const landed = () => {
      if (inFlight === job.gen) inFlight = null;
    };
    try {
      const pgn = boardState.pgn ?? null;
      const answer = await (services.takeStarted?.(job.fen, pgn, coachingSessionId) ?? services.startAnalysis(job.fen, pgn, coachingSessionId));
      if (disposed || job.gen !== positionGen) {
        landed();
        return;
      }
      const jobId = jobIdOf(answer);
      if (!jobId) throw new Error('The analysis could not be started');
      const results = isRecord(answer.results) ? answer.results : {};
      const gotResult = storeStockfish(results.stockfish);
      storeFeatures(job, results.position_features);
      if (gotResult || answer.status === 'p_quick_done' || answer.status === 'p_deep_done') succeeded();
      if (answer.status === 'p_deep_done') {
        landed();
        retried = false;
        markPosition(job, 'full_done');
        return;
      }
      if (answer.status === 'p_quick_done') markPosition(job, 'quick_done');
      const release = await services.followJob(
        analysisEventsPath(encodeURIComponent(jobId)),
        positionRelayId(jobId),
        (event) => onPositionEvent(job, event),
      );
      landed();
      if (disposed || job.gen !== positionGen) {
        release();
        return;
      }
      positionRelease = release;
      positionWatchdog = setTimeout(() => {
        positionWatchdog = null;
        releasePositionStream();
        if (boardIsOn(job.fen) && state().readiness === 'running') state().setReadiness('quick_done');
      }, POSITION_WATCHDOG_MS);
    } catch {
      landed();
      if (disposed || job.gen !== positionGen) return;
      if (!boardIsOn(job.fen)) {
        retried = false;
        return;
      }
      if (!retried) {
        retried = true;
        void startPosition(keepReadiness);
        return;
      }
      retried = false;
      failed();
      backOff(backoffDelay(failures));
      state().setReadiness('pending');
    }
  }

  function cacheQuickDone(result: GameAnalysisResult): void {
    const cache = { ...state().fenReadinessCache };
    for (const move of result.annotated_moves) {
      const key = fenKey(move.fen_before);
      if (cache[key] !== 'full_done') cache[key] = 'quick_done';
    }
    store.setState({ fenReadinessCache: cache });
  }

  function showGame(entry: GameCacheEntry): void {
    quickRetried = null;
    store.setState({ gameAnalysisReadiness: 'done', gameAnalysisResult: entry.result });
    cacheQuickDone(entry.result);
  }

  function receiveKeyPositions(entry: GameCacheEntry, value: unknown): void {
    const keyPositions = readKeyPositions(value);
    if (!keyPositions) return;
    const shown = state().gameAnalysisResult === entry.result;
    entry.result = { ...entry.result, key_positions: keyPositions };
    entry.keyPositionsArrived = true;
    if (shown) state().setGameAnalysisResult(entry.result);
  }

  function onGameEvent(gen: number, text: string, jobId: string, event: unknown): void {
    if (disposed || gen !== gameGen || !isRecord(event)) return;
    const data = isRecord(event.data) ? event.data : {};
    switch (event.type) {
      case 'g_evals_done': {
        const result = readGameAnalysis(data.game_analysis);
        if (!result) return;
        const previous = gameCache.get(text);
        const entry: GameCacheEntry = previous?.keyPositionsArrived
          ? previous
          : { result, keyPositionsArrived: result.key_positions !== undefined, jobId };
        gameCache.set(text, entry);
        showGame(entry);
        break;
      }
      case 'g_key_positions_done': {
        const entry = gameCache.get(text);
        if (entry) receiveKeyPositions(entry, data.key_positions);
        releaseGameStream();
        break;
      }
      case 'done':
        releaseGameStream();
        if (state().gameAnalysisReadiness === 'running') state().setGameAnalysisReadiness('idle');
        break;
      case 'error':
        releaseGameStream();
        gameFailed(text);
        break;
      default:
        break;
    }
  }

  function retryFailedGame(): void {
    if (gameRetryTimer) clearTimeout(gameRetryTimer);
    gameRetryTimer = null;
    const text = failedGameText;
    failedGameText = null;
    if (disposed || text === null || gameCache.has(text) || state().boardState?.pgn?.trim() !== text) return;
    void startGame();
  }

  /** A game analysis that failed is asked for once more soon, and again when the service comes back. */
  function gameFailed(text: string): void {
    state().setGameAnalysisReadiness('idle');
    failedGameText = text;
    if (quickRetried === text) return;
    quickRetried = text;
    if (gameRetryTimer) clearTimeout(gameRetryTimer);
    gameRetryTimer = setTimeout(retryFailedGame, GAME_RETRY_MS);
  }

  /** Waits for the key positions of a game shown from the cache (no watchdog on this path). */
  function followKeyPositions(entry: GameCacheEntry): void {
    const { jobId } = entry;
    const gen = ++gameGen;
    const opened = services.followJob(gameAnalysisEventsPath(encodeURIComponent(jobId)), `game-axis2-${jobId}`, (event) => {
      if (disposed || gen !== gameGen || !isRecord(event)) return;
      if (event.type === 'g_key_positions_done') {
        receiveKeyPositions(entry, isRecord(event.data) ? event.data.key_positions : undefined);
        releaseGameStream();
      } else if (event.type === 'done' || event.type === 'error') {
        releaseGameStream();
      }
    });
    opened.then(
      (release) => {
        if (disposed || gen !== gameGen) release();
        else gameRelease = release;
      },
      () => undefined,
    );
  }

  async function startGame(): Promise<void> {
    const pgn = state().boardState?.pgn;
    if (!pgn) return;
    releaseGameStream();
    // A position without moves has no game analysis to wait for.
    if (!state().token || !gameTextHasMoves(pgn)) return;
    const text = pgn.trim();
    const cached = gameCache.get(text);
    if (cached) {
      gameGen += 1;
      showGame(cached);
      // The entry's own job, not merely the last one started: that may be another game's.
      if (!cached.keyPositionsArrived) followKeyPositions(cached);
      return;
    }
    const gen = ++gameGen;
    state().setGameAnalysisReadiness('running');
    try {
      const answer = await services.startGameAnalysis(pgn);
      if (disposed || gen !== gameGen) return;
      const jobId = jobIdOf(answer);
      if (!jobId) throw new Error('The game analysis could not be started');
      const result =
        answer.status === 'g_evals_done' && isRecord(answer.results) ? readGameAnalysis(answer.results.game_analysis) : null;
      if (result) {
        const entry = { result, keyPositionsArrived: result.key_positions !== undefined, jobId };
        gameCache.set(text, entry);
        showGame(entry);
        // A job still looking for key positions is followed until they arrive.
        if (entry.keyPositionsArrived) return;
      }
      const release = await services.followJob(
        gameAnalysisEventsPath(encodeURIComponent(jobId)),
        `game-${jobId}`,
        (event) => onGameEvent(gen, text, jobId, event),
      );
      if (disposed || gen !== gameGen) {
        release();
        return;
      }
      gameRelease = release;
      gameWatchdog = setTimeout(() => {
        gameWatchdog = null;
        releaseGameStream();
        if (state().gameAnalysisReadiness === 'running') state().setGameAnalysisReadiness('idle');
      }, GAME_WATCHDOG_MS);
    } catch {
      if (disposed || gen !== gameGen) return;
      gameFailed(text);
    }
  }

  /** Starts a position analysis now, or once the board has rested on its position. */
  function requestPosition(keepReadiness: boolean, delayed: boolean): void {
    if (!delayed) {
      void startPosition(keepReadiness);
      return;
    }
    // The position left is no longer followed, and a start still on its way is overtaken.
    cancelScheduledStart();
    releasePositionStream();
    positionGen += 1;
    const startWhenSettled = () => {
      const held = heldKeyWait(TRIGGER_DELAY_MS);
      if (held > 0) {
        scheduledStart = setTimeout(startWhenSettled, held);
        return;
      }
      scheduledStart = null;
      void startPosition(keepReadiness);
    };
    scheduledStart = setTimeout(startWhenSettled, TRIGGER_DELAY_MS);
  }

  function startQueuedGame(): void {
    if (gameQueueTimer) clearTimeout(gameQueueTimer);
    gameQueueTimer = null;
    if (!gameQueued) return;
    gameQueued = false;
    void startGame();
  }

  function queueGame(): void {
    gameQueued = true;
    if (gameQueueTimer) clearTimeout(gameQueueTimer);
    gameQueueTimer = setTimeout(startQueuedGame, GAME_AFTER_FIRST_LOOK_MAX_MS);
  }

  /** The board shows an evaluation, or its position is no longer being looked at for one. */
  const firstLookOver = (s: AppState) => s.stockfishResult !== null || s.readiness !== 'running';

  function trigger(): void {
    const { coachingSessionId, boardState } = state();
    if (!coachingSessionId || !boardState) return;
    const key = `${coachingSessionId}:${boardState.fen}:${boardState.pgn ?? ''}`;
    if (key === lastTriggerKey) return;
    const moved = lastTrigger?.sessionId === coachingSessionId && fenKey(lastTrigger.fen) !== fenKey(boardState.fen);
    lastTriggerKey = key;
    lastTrigger = { sessionId: coachingSessionId, fen: boardState.fen };

    const cached = state().getFenReadiness(boardState.fen);
    const asking = positionNeedsAsking(state(), boardState.fen);
    const known = showKnownResults(boardState.fen);
    if (!asking) {
      // Analysed deeply before: shown from the cache, nothing is asked.
      cancelScheduledStart();
      state().setReadiness('full_done');
    } else if (cached === 'full_done' || cached === 'quick_done') {
      // Known to be analysed (a finished answer, the game's evaluations) but without results
      // kept here, or only quickly: asked again without passing through "running".
      state().setReadiness(cached);
      requestPosition(true, moved);
    } else {
      if (!known) state().clearPositionResults();
      requestPosition(false, moved);
    }

    // A session opened again on the same game shows its analysis again (from the cache).
    const gameText = boardState.pgn ? `${coachingSessionId}\n${boardState.pgn}` : null;
    if (gameText && gameText !== lastGameText) {
      lastGameText = gameText;
      queueGame();
    }
  }

  function watchPending(): void {
    const { readiness, coachingSessionId, boardState } = state();
    if (readiness !== 'pending' || !coachingSessionId || !boardState) return;
    if (positionRelease || inFlight !== null || backoffTimer || scheduledStart) return;
    lastTriggerKey = null;
    lastTrigger = { sessionId: coachingSessionId, fen: boardState.fen };
    state().clearPositionResults();
    void startPosition(false);
  }

  // Store changes can arrive while a step is itself writing to the store; they are handled
  // after it, in order, as effects would be.
  const triggerInputs = (s: AppState) => [s.coachingSessionId, s.boardState?.fen, s.boardState?.pgn] as const;
  const watcherInputs = (s: AppState) => [s.readiness, ...triggerInputs(s)] as const;
  const same = (a: readonly unknown[] | null, b: readonly unknown[]) => a !== null && a.every((v, i) => v === b[i]);
  let seenTrigger: readonly unknown[] | null = null;
  let seenWatcher: readonly unknown[] | null = null;
  let busy = false;
  let again = false;

  function react(): void {
    if (disposed) return;
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    try {
      do {
        again = false;
        const now = state();
        const t = triggerInputs(now);
        if (!same(seenTrigger, t)) {
          seenTrigger = t;
          trigger();
        }
        const w = watcherInputs(state());
        if (!same(seenWatcher, w)) {
          seenWatcher = w;
          watchPending();
        }
        if (gameQueued && firstLookOver(state())) startQueuedGame();
      } while (again);
    } finally {
      busy = false;
    }
  }

  const unsubscribe = store.subscribe(react);
  react();

  return {
    dispose() {
      if (disposed) return;
      disposed = true;
      unsubscribe();
      cancelScheduledStart();
      releasePositionStream();
      releaseGameStream();
      gameQueued = false;
      if (gameQueueTimer) clearTimeout(gameQueueTimer);
      gameQueueTimer = null;
      if (backoffTimer) clearTimeout(backoffTimer);
      backoffTimer = null;
      if (gameRetryTimer) clearTimeout(gameRetryTimer);
      gameRetryTimer = null;
    },
  };
}
