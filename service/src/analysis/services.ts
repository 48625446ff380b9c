// The engine pool, analysis settings and job registries of one running service.
import type { GameJobEvent, PositionJobEvent } from '../../../frontend/src/api/wire/analysis.js';
import type { AppContext } from '../context.js';
import { EnginePool, type EnginePoolOptions, type SearchBudget } from '../engine/pool.js';
import { JobRegistry, type Job } from '../sse.js';

export interface AnalysisSettings {
  engine: EnginePoolOptions;
  /** The first, fast look at a position. */
  quick: SearchBudget;
  /** The thorough look that is stored. */
  deep: SearchBudget;
  /** Per position of a game under review. */
  game: { depth: number; movetimeMs: number };
  /** Unfinished analyses (positions and games) and coach answers one user may have at once. */
  maxJobsPerUser: number;
}

export const DEFAULT_ANALYSIS_SETTINGS: AnalysisSettings = {
  engine: {},
  quick: { depth: 10, movetimeMs: 500, multiPv: 5 },
  deep: { depth: 20, movetimeMs: 3000, multiPv: 5 },
  game: { depth: 12, movetimeMs: 400 },
  maxJobsPerUser: 64,
};

/** The user already has as many analyses waiting or running as one user may have. */
export class TooManyJobsError extends Error {}

export interface AnalysisServices {
  settings: AnalysisSettings;
  pool: EnginePool;
  positionJobs: JobRegistry<PositionJobEvent>;
  gameJobs: JobRegistry<GameJobEvent>;
  /** Jobs still running, by owner and subject, so the same request joins the running job. */
  running: Map<string, string>;
  /** Unfinished jobs and coach answers per owner, for the per-user cap. */
  activeByOwner: Map<string, number>;
}

const byApp = new WeakMap<AppContext, AnalysisServices>();

/** Sets up the analysis of a service; its engines start with the first search. */
export function configureAnalysis(app: AppContext, settings: Partial<AnalysisSettings> = {}): AnalysisServices {
  byApp.get(app)?.pool.closeNow();
  const merged = { ...DEFAULT_ANALYSIS_SETTINGS, ...settings };
  const services: AnalysisServices = {
    settings: merged,
    pool: new EnginePool(merged.engine),
    positionJobs: new JobRegistry(),
    gameJobs: new JobRegistry(),
    running: new Map(),
    activeByOwner: new Map(),
  };
  byApp.set(app, services);
  return services;
}

/** The owner's unfinished job for `key`, which the same request joins instead of starting another. */
export function runningJob<E>(services: AnalysisServices, jobs: JobRegistry<E>, owner: string, key: string): Job<E> | undefined {
  const id = services.running.get(key);
  const job = id === undefined ? undefined : jobs.get(id, owner);
  return job && !job.finished ? job : undefined;
}

/** Refuses a new job when `owner` already has the most unfinished jobs one user may have. */
export function admitJob(services: AnalysisServices, owner: string): void {
  const max = services.settings.maxJobsPerUser;
  if ((services.activeByOwner.get(owner) ?? 0) >= max) {
    throw new TooManyJobsError(
      `You already have ${max} analyses waiting or running. Wait for some of them to finish, then try again.`,
    );
  }
}

/** Counts one unfinished piece of engine work for `owner`; the returned function ends it (once). */
function holdSlot(services: AnalysisServices, owner: string): () => void {
  const { activeByOwner } = services;
  activeByOwner.set(owner, (activeByOwner.get(owner) ?? 0) + 1);
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    const left = (activeByOwner.get(owner) ?? 1) - 1;
    if (left > 0) activeByOwner.set(owner, left);
    else activeByOwner.delete(owner);
  };
}

/**
 * Admits engine work that is no job (a coach answer) under the same per-user cap as the
 * analyses; throws TooManyJobsError when the user is at the cap. Call the returned function
 * once the work is over.
 */
export function reserveWork(services: AnalysisServices, owner: string): () => void {
  admitJob(services, owner);
  return holdSlot(services, owner);
}

/** Runs `work` as the job for `key`; when it settles, the key is freed and the job ends. */
export function runJob<E>(services: AnalysisServices, jobs: JobRegistry<E>, key: string, job: Job<E>, work: () => Promise<void>): void {
  services.running.set(key, job.id);
  const release = holdSlot(services, job.owner);
  void work().finally(() => {
    services.running.delete(key);
    release();
    jobs.finish(job);
  });
}

export function analysisServices(app: AppContext): AnalysisServices {
  return byApp.get(app) ?? configureAnalysis(app);
}

/** Stops the engines of a service; running jobs fail with a clear error. */
export function closeAnalysis(app: AppContext): void {
  byApp.get(app)?.pool.closeNow();
  byApp.delete(app);
}
