// Position analysis jobs: a quick search, the position's features and the game's summary,
// then a deep search that is stored for next time.
import type {
  AnalysisStartResponse, GameSummary, PositionJobEvent, PositionJobStatus,
} from '../../../frontend/src/api/wire/analysis.js';
import type { Db } from '../db/database.js';
import type { Job } from '../sse.js';
import { positionFeatures } from './features.js';
import { gameKey, parseGame } from './game.js';
import { identifyOpening } from './openings.js';
import { fenKey, loadFen, normalizeFen, START_FEN } from './position.js';
import { admitJob, runJob, runningJob, type AnalysisServices } from './services.js';
import { toStockfishResult } from './stockfish-result.js';
import { findGameAnalysis, findPositionAnalysis, gameHash, savePositionAnalysis, type StoredPosition } from './store.js';

/** What a position job has found so far, as the start answer reports it. */
function progress(job: Job<PositionJobEvent>, events: readonly PositionJobEvent[] = job.events): AnalysisStartResponse {
  const results: AnalysisStartResponse['results'] = {};
  let status: PositionJobStatus = 'running';
  for (const e of events) {
    if (e.type === 'stockfish') results.stockfish = e.eval;
    else if (e.type === 'position_features') results.position_features = e.features;
    else if (e.type === 'p_quick_done' || e.type === 'p_deep_done') status = e.type;
  }
  return { job_id: job.id, status, results: { ...results, sequences: [] } };
}

/** Opening and accuracies of the game the position belongs to; null without a readable game. */
async function gameSummary(db: Db, pgn: string | null): Promise<GameSummary | null> {
  if (!pgn?.trim()) return null;
  let game;
  try {
    game = await parseGame(pgn);
  } catch {
    return null; // the position is still worth analysing
  }
  if (game.moves.length === 0) return null;
  const stored = findGameAnalysis(db, pgn);
  const opening = stored
    ? (stored.opening_name && { name: stored.opening_name, eco: stored.eco_code ?? '' })
    : game.startFen === START_FEN ? identifyOpening(game.moves.map((m) => m.san)) : null;
  return {
    ...(opening ? { opening_name: opening.name, eco_code: opening.eco } : {}),
    ...(stored ? {
      error_summary: {
        accuracy_score_white: stored.error_summary.accuracy_score_white,
        accuracy_score_black: stored.error_summary.accuracy_score_black,
      },
    } : {}),
  };
}

/** Starts (or joins, or answers from storage) the analysis of a position. Throws PositionError. */
export async function startPositionAnalysis(
  db: Db, services: AnalysisServices, owner: string, fenText: unknown, pgn: string | null,
): Promise<AnalysisStartResponse> {
  loadFen(fenText);
  const fen = normalizeFen(fenText as string);
  const key = `pos|${owner}|${fenKey(fen)}|${pgn ? gameKey(pgn) : ''}`;
  // Read before the job is looked up: nothing may come between finding no job and creating one.
  const summary = await gameSummary(db, pgn);
  const running = runningJob(services, services.positionJobs, owner, key);
  if (running) return progress(running);

  const stored = findPositionAnalysis(db, fen);
  if (stored) {
    // The job keeps the position and the small game summary; the result is read again when followed.
    const events = (found: StoredPosition | undefined) => storedEvents(fen, found, summary);
    const job = services.positionJobs.stored(owner, `${fen}|${pgn ? gameHash(pgn) : ''}`, () => events(findPositionAnalysis(db, fen)));
    return progress(job, events(stored));
  }
  admitJob(services, owner);
  const job = services.positionJobs.create(owner);
  runJob(services, services.positionJobs, key, job, () => runPositionJob(db, services, job, fen, summary));
  return progress(job);
}

function storedEvents(fen: string, stored: StoredPosition | undefined, summary: GameSummary | null): PositionJobEvent[] {
  if (!stored) return [{ type: 'error', message: 'Position analysis failed: the stored analysis is no longer there' }];
  return [
    { type: 'stockfish', eval: { ...stored.stockfish, computed_for_fen: fen } },
    { type: 'position_features', features: stored.position_features },
    ...(summary ? [{ type: 'game_summary' as const, summary }] : []),
    { type: 'p_deep_done' },
    { type: 'done' },
  ];
}

async function runPositionJob(
  db: Db, services: AnalysisServices, job: Job<PositionJobEvent>, fen: string, summary: GameSummary | null,
): Promise<void> {
  const { pool, settings } = services;
  try {
    const quick = toStockfishResult(fen, await pool.search(fen, settings.quick, 'interactive', job.owner));
    job.emit({ type: 'stockfish', eval: quick });
    job.emit({ type: 'position_features', features: positionFeatures(fen, quick.lines) });
    if (summary) job.emit({ type: 'game_summary', summary });
    job.emit({ type: 'p_quick_done' });

    const deep = toStockfishResult(fen, await pool.search(fen, settings.deep, 'deep', job.owner));
    const features = positionFeatures(fen, deep.lines);
    job.emit({ type: 'stockfish', eval: deep });
    job.emit({ type: 'position_features', features });
    savePositionAnalysis(db, fen, { stockfish: deep, position_features: features });
    job.emit({ type: 'p_deep_done' });
    job.emit({ type: 'done' });
  } catch (err) {
    job.emit({ type: 'error', message: `Position analysis failed: ${err instanceof Error ? err.message : String(err)}` });
  }
}
