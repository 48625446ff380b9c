// Position and game analysis: starting jobs and following their event streams.
import type { AnalysisStartResponse, GameAnalysisStartResponse } from '../../../frontend/src/api/wire/analysis.js';
import { startGameAnalysis } from '../analysis/game-job.js';
import { PositionError, TooLargeError } from '../analysis/position.js';
import { startPositionAnalysis } from '../analysis/position-job.js';
import { analysisServices, TooManyJobsError } from '../analysis/services.js';
import { requireUser } from '../auth/session.js';
import { recordTraversedFen } from '../data/sessions.js';
import { MAX_PGN_BYTES } from '../chess/pgn.js';
import { GAME_BODY_LIMIT, readJsonBody } from '../http/body.js';
import { badRequest, HttpError, notFound } from '../http/errors.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { parseFields } from '../http/validate.js';
import { streamJob, type JobRegistry } from '../sse.js';

export function register(router: Router): void {
  router.add('POST', '/analysis/start', startPosition, { bodyLimit: GAME_BODY_LIMIT });
  router.add('GET', '/analysis/jobs/:id/events', (ctx) => follow(ctx, analysisServices(ctx.app).positionJobs));
  router.add('POST', '/game-analysis/start', startGame, { bodyLimit: GAME_BODY_LIMIT });
  router.add('GET', '/game-analysis/jobs/:id/events', (ctx) => follow(ctx, analysisServices(ctx.app).gameJobs));
}

/**
 * Bad positions and games are the caller's mistake: a 400 with the reason (413 when too
 * large); a user over the job cap gets a 429.
 */
export async function asBadRequest<T>(work: () => T | Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (err) {
    if (err instanceof TooManyJobsError) throw new HttpError(429, err.message, { 'Retry-After': '5' });
    if (err instanceof TooLargeError) throw new HttpError(413, err.message);
    if (err instanceof PositionError) throw badRequest(err.message);
    throw err;
  }
}

function checkPgnSize(pgn: string | null | undefined): void {
  if (pgn && Buffer.byteLength(pgn) > MAX_PGN_BYTES) throw new HttpError(413, 'PGN is larger than 1 MiB');
}

async function startPosition(ctx: RequestContext): Promise<AnalysisStartResponse> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    fen: { type: 'string', required: true, maxLength: 200 },
    pgn: { type: 'string', nullable: true },
    coaching_session_id: { type: 'string', nullable: true, maxLength: 100 },
  });
  checkPgnSize(body.pgn);
  const started = await asBadRequest(() => startPositionAnalysis(ctx.app.db, analysisServices(ctx.app), user.id, body.fen, body.pgn ?? null));
  // The session remembers where the user was; a session that is not theirs is left alone.
  if (body.coaching_session_id) recordTraversedFen(ctx.app.db, user.id, body.coaching_session_id, body.fen);
  return started;
}

async function startGame(ctx: RequestContext): Promise<GameAnalysisStartResponse> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), { pgn: { type: 'string', required: true } });
  checkPgnSize(body.pgn);
  return asBadRequest(() => startGameAnalysis(ctx.app.db, analysisServices(ctx.app), user.id, body.pgn));
}

function follow<E extends object>(ctx: RequestContext, jobs: JobRegistry<E>): void {
  const job = jobs.get(ctx.params.id, requireUser(ctx).id);
  if (!job) throw notFound('Job');
  streamJob(ctx.res, job);
}
