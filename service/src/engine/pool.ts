// A fixed number of engine processes shared by every analysis. Searches wait in a queue, and
// the users with searches waiting take turns: the one served least recently goes next, so one
// user's stream of quick searches cannot hold back another user's deeper or background work.
// Within one user's turn, interactive work (a first look at the board, coach answers) goes
// first, then deeper looks at positions, then background work (whole-game analysis); the long
// deep searches never occupy every engine at once. A user's first look at a position, when
// that user has no other waiting, does not even wait for a search of another user's backlog
// to end: that search is stopped and done again later (a search is stopped at most once, so
// a stream of first looks cannot starve a backlog). A process that crashes or hangs is
// replaced, and its search is done once more on the new one before it counts as failed.
// A search its caller no longer needs (cancelled through its signal) leaves the queue, or
// is stopped when already running.
import os from 'node:os';
import { EngineError, EngineProcess, type SearchBudget } from './engine-process.js';
import { FairQueue } from './fair-queue.js';
import type { SearchOutput } from './uci.js';

export { EngineError, type SearchBudget } from './engine-process.js';

/** The search's caller cancelled it before it was answered. */
export class SearchCancelled extends EngineError {
  constructor() {
    super('Search cancelled');
  }
}
export type { SearchOutput, UciLine } from './uci.js';

export type Priority = 'interactive' | 'deep' | 'background';
/** A user's own searches in the order they are served. */
const PRIORITIES: readonly Priority[] = ['interactive', 'deep', 'background'];

export interface EnginePoolOptions {
  enginePath?: string;
  /** Number of engine processes; one per core by default. */
  size?: number;
  hashMb?: number;
  graceMs?: number;
}

interface Task {
  priority: Priority;
  owner: string;
  /** Stopped to make way for another user's first look: to be searched again, not answered. */
  preempted?: boolean;
  /** Was stopped once already, and runs to its end from then on. */
  stoppedOnce?: boolean;
  /** Its engine died under it once already: the next failure is final. */
  retried?: boolean;
  /** The caller no longer wants the answer. */
  cancelled?: boolean;
  fen: string;
  budget: SearchBudget;
  resolve: (out: SearchOutput) => void;
  reject: (err: Error) => void;
}

const live = new Set<EnginePool>();
let exitHookInstalled = false;

/** Engine processes must never outlive the service, however it ends. */
function installExitHook(): void {
  if (exitHookInstalled) return;
  exitHookInstalled = true;
  process.once('exit', () => {
    for (const pool of live) pool.closeNow();
  });
}

export class EnginePool {
  private readonly opts: Required<EnginePoolOptions>;
  private readonly slots: (EngineProcess | null)[];
  /** The search each slot runs (null: idle or starting its engine), and when it was started. */
  private readonly running: ({ task: Task; since: number } | null)[];
  private readonly busy: boolean[];
  private readonly queues: Record<Priority, FairQueue<Task>> = { interactive: new FairQueue(), deep: new FairQueue(), background: new FairQueue() };
  /** When each user was last served (a running count); a user not in it has not been served yet. */
  private readonly servedAt = new Map<string, number>();
  private serves = 0;
  private closed = false;

  constructor(options: EnginePoolOptions = {}) {
    this.opts = {
      enginePath: options.enginePath ?? '/usr/games/stockfish',
      size: Math.max(1, options.size ?? os.availableParallelism()),
      hashMb: options.hashMb ?? 32,
      graceMs: options.graceMs ?? 10_000,
    };
    this.slots = new Array(this.opts.size).fill(null);
    this.busy = new Array(this.opts.size).fill(false);
    this.running = new Array(this.opts.size).fill(null);
    live.add(this);
    installExitHook();
  }

  get size(): number {
    return this.opts.size;
  }

  /** Process ids of the running engines (for supervision and tests). */
  pids(): number[] {
    return this.slots.flatMap((e) => (e?.alive && e.pid !== undefined ? [e.pid] : []));
  }

  /** Searches waiting for an engine. */
  get waiting(): number {
    return this.queues.interactive.size + this.queues.deep.size + this.queues.background.size;
  }

  /**
   * `owner` is the user the search is for; users take turns within a priority level. Aborting
   * `signal` takes a waiting search out of the queue, or stops a running one; either way the
   * search fails with a cancellation error.
   */
  search(fen: string, budget: SearchBudget, priority: Priority = 'interactive', owner = '', signal?: AbortSignal): Promise<SearchOutput> {
    if (this.closed) return Promise.reject(new EngineError('Engine pool is shut down'));
    if (budget.depth === undefined && budget.movetimeMs === undefined) {
      return Promise.reject(new EngineError('A search needs a depth or a time budget'));
    }
    if (signal?.aborted) return Promise.reject(new SearchCancelled());
    return new Promise((resolve, reject) => {
      const task: Task = { priority, owner, fen, budget, resolve, reject };
      signal?.addEventListener('abort', () => this.cancel(task), { once: true });
      const first = priority === 'interactive' && this.firstLooksOf(owner) === 0;
      this.queues[priority].push(owner, task);
      this.dispatch();
      if (first && !this.running.some((r) => r?.task === task)) this.makeWayFor(task);
    });
  }

  private cancel(task: Task): void {
    if (task.cancelled) return;
    task.cancelled = true;
    if (this.queues[task.priority].remove(task.owner, task)) {
      task.reject(new SearchCancelled());
      return;
    }
    const slot = this.running.findIndex((r) => r?.task === task);
    if (slot >= 0) this.slots[slot]?.stop();
  }

  /** Interactive searches `owner` has waiting or running (deeper work going on meanwhile is usual). */
  private firstLooksOf(owner: string): number {
    return this.queues.interactive.sizeOf(owner) + this.running.filter((r) => r?.task.owner === owner && r.task.priority === 'interactive').length;
  }

  /**
   * Every engine is busy: stops the most recently started search of a user who has more
   * waiting, so that `task`, a user's only first look, is served next.
   */
  private makeWayFor(task: Task): void {
    let victim = -1;
    this.running.forEach((r, i) => {
      if (!r || r.task.stoppedOnce || r.task.owner === task.owner || !this.slots[i]?.alive) return;
      const backlogged = Object.values(this.queues).some((q) => q.sizeOf(r.task.owner) > 0);
      if (backlogged && (victim < 0 || r.since > this.running[victim]!.since)) victim = i;
    });
    if (victim < 0) return;
    const stopped = this.running[victim]!.task;
    stopped.preempted = stopped.stoppedOnce = true;
    this.queues[task.priority].serveNext(task.owner);
    this.servedAt.delete(task.owner);
    this.slots[victim]!.stop();
  }

  /** Starts the engines now rather than at the first search, which then answers sooner. */
  warmUp(): void {
    for (let i = 0; i < this.slots.length && !this.closed; i++) {
      if (this.busy[i] || this.slots[i]) continue;
      this.busy[i] = true;
      EngineProcess.start(this.opts)
        .then((engine) => {
          if (this.closed) engine.kill();
          else this.slots[i] = engine;
        })
        .catch(() => { /* the next search tries again and reports the reason */ })
        .finally(() => {
          this.busy[i] = false;
          this.dispatch();
        });
    }
  }

  async close(): Promise<void> {
    this.closeNow();
  }

  closeNow(): void {
    if (this.closed) return;
    this.closed = true;
    live.delete(this);
    for (const q of Object.values(this.queues)) {
      for (const task of q.drain()) task.reject(new EngineError('Engine pool is shut down'));
    }
    for (const engine of this.slots) engine?.kill();
    this.slots.fill(null);
  }

  private next(): Task | undefined {
    // A deep search takes seconds; one engine stays free of them so a first look waits for
    // at most a short search.
    const deepRunning = this.running.filter((r) => r?.task.priority === 'deep').length;
    const deepAllowed = this.opts.size === 1 || deepRunning < this.opts.size - 1;
    const levels = PRIORITIES.filter((p) => p !== 'deep' || deepAllowed).map((p) => this.queues[p]);
    let owner: string | undefined;
    let ownerServedAt = Infinity;
    for (const queue of levels) {
      for (const candidate of queue.owners()) {
        const at = this.servedAt.get(candidate) ?? -1;
        if (at < ownerServedAt) {
          owner = candidate;
          ownerServedAt = at;
        }
      }
    }
    if (owner === undefined) return undefined;
    this.servedAt.set(owner, ++this.serves);
    for (const queue of levels) {
      const task = queue.shiftOf(owner);
      if (task) return task;
    }
    return undefined;
  }

  private dispatch(): void {
    for (let i = 0; i < this.slots.length && !this.closed; i++) {
      if (this.busy[i]) continue;
      const task = this.next();
      if (!task) return;
      this.busy[i] = true;
      this.running[i] = { task, since: performance.now() };
      void this.run(i, task).finally(() => {
        this.busy[i] = false;
        this.running[i] = null;
        this.dispatch();
      });
    }
  }

  private async run(slot: number, task: Task): Promise<void> {
    let searching = false;
    try {
      let engine = this.slots[slot];
      if (!engine?.alive) {
        engine = await EngineProcess.start(this.opts);
        if (this.closed) {
          engine.kill();
          throw new EngineError('Engine pool is shut down');
        }
        this.slots[slot] = engine;
      }
      if (task.cancelled) return task.reject(new SearchCancelled());
      searching = true;
      const out = await engine.search(task.fen, task.budget);
      if (task.cancelled) return task.reject(new SearchCancelled());
      if (!task.preempted) return task.resolve(out);
      task.preempted = false;
      if (this.closed) return task.reject(new EngineError('Engine pool is shut down'));
      this.queues[task.priority].pushFront(task.owner, task);
    } catch (err) {
      const engine = this.slots[slot];
      const died = !!engine && !engine.alive;
      if (died) this.slots[slot] = null;
      if (task.cancelled) return task.reject(new SearchCancelled());
      // One engine dying is a fault of that process, not of the search: a fresh one tries again.
      if (died && searching && !task.retried && !this.closed) {
        task.retried = true;
        task.preempted = false;
        this.queues[task.priority].pushFront(task.owner, task);
        return;
      }
      task.reject(err instanceof Error ? err : new EngineError(String(err)));
    }
  }
}
