// Game analysis jobs: every position evaluated, the report, then the key positions. A game
// analysed before is answered from storage.
import type { GameAnalysisResult, GameAnalysisStartResponse, GameJobEvent } from '../../../frontend/src/api/wire/analysis.js';
import type { Db } from '../db/database.js';
import type { Job } from '../sse.js';
import { buildGameAnalysis, evaluateGame, findKeyPositions } from './game-analysis.js';
import { gameKey, parseGame, type ParsedGame } from './game.js';
import { PositionError } from './position.js';
import { admitJob, runJob, runningJob, type AnalysisServices } from './services.js';
import { findGameAnalysis, findGameAnalysisByHash, gameHash, saveGameAnalysis } from './store.js';

function progress(job: Job<GameJobEvent>, events: readonly GameJobEvent[] = job.events): GameAnalysisStartResponse {
  const evals = events.find((e) => e.type === 'g_evals_done');
  const keys = events.find((e) => e.type === 'g_key_positions_done');
  if (!evals) return { job_id: job.id, status: 'running', results: {} };
  const game_analysis = { ...evals.data.game_analysis, ...(keys ? { key_positions: keys.data.key_positions } : {}) };
  return { job_id: job.id, status: 'g_evals_done', results: { game_analysis } };
}

/** Starts (or joins, or answers from storage) the analysis of a game. Throws PositionError. */
export async function startGameAnalysis(db: Db, services: AnalysisServices, owner: string, pgn: string): Promise<GameAnalysisStartResponse> {
  const game = await parseGame(pgn);
  if (game.moves.length === 0) throw new PositionError('The game has no moves to analyse');
  const key = `game|${owner}|${gameKey(pgn)}`;
  const running = runningJob(services, services.gameJobs, owner, key);
  if (running) return progress(running);

  const stored = findGameAnalysis(db, pgn);
  if (stored) {
    // Only the game's storage name is kept with the job: asking for the same stored analysis
    // again and again costs no memory.
    const hash = gameHash(pgn);
    const job = services.gameJobs.stored(owner, hash, () => storedEvents(findGameAnalysisByHash(db, hash)));
    return progress(job, storedEvents(stored));
  }
  admitJob(services, owner);
  const job = services.gameJobs.create(owner);
  runJob(services, services.gameJobs, key, job, () => runGameJob(db, services, job, pgn, game));
  return progress(job);
}

function storedEvents(stored: GameAnalysisResult | undefined): GameJobEvent[] {
  if (!stored) return [{ type: 'error', message: 'Game analysis failed: the stored analysis is no longer there' }];
  const { key_positions = [], ...rest } = stored;
  return [
    { type: 'g_evals_done', data: { game_analysis: rest } },
    { type: 'g_key_positions_done', data: { key_positions } },
    { type: 'done' },
  ];
}

async function runGameJob(db: Db, services: AnalysisServices, job: Job<GameJobEvent>, pgn: string, game: ParsedGame): Promise<void> {
  try {
    const evals = await evaluateGame(services.pool, game, services.settings.game, job.owner);
    const analysis = await buildGameAnalysis(game, evals);
    job.emit({ type: 'g_evals_done', data: { game_analysis: analysis } });
    const key_positions = findKeyPositions(analysis, evals);
    job.emit({ type: 'g_key_positions_done', data: { key_positions } });
    saveGameAnalysis(db, pgn, { ...analysis, key_positions });
    job.emit({ type: 'done' });
  } catch (err) {
    job.emit({ type: 'error', message: `Game analysis failed: ${err instanceof Error ? err.message : String(err)}` });
  }
}
