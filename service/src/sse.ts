// Server-sent events: one JSON object per `data:` line, written as soon as it exists, and a
// registry of running jobs whose events can be followed from any point, even after the end.
import { randomUUID } from 'node:crypto';
import type { ServerResponse } from 'node:http';

/** Comment lines keep idle connections open and reveal clients that have gone away. */
const KEEPALIVE_MS = 15_000;

export interface EventStream {
  send(event: object): void;
  end(): void;
  /** Runs once when the stream ends, by either side. */
  onClose(fn: () => void): void;
  readonly closed: boolean;
}

export function openEventStream(res: ServerResponse): EventStream {
  res.writeHead(200, {
    'Content-Type': 'text/event-stream; charset=utf-8',
    'Cache-Control': 'no-cache, no-transform',
    Connection: 'keep-alive',
    'X-Accel-Buffering': 'no',
  });
  res.socket?.setNoDelay(true);
  res.flushHeaders();
  const closers: (() => void)[] = [];
  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    clearInterval(keepalive);
    for (const fn of closers.splice(0)) fn();
  };
  const keepalive = setInterval(() => res.write(': keep-alive\n\n'), KEEPALIVE_MS);
  res.on('close', close);
  return {
    send(event) {
      if (!closed) res.write(`data: ${JSON.stringify(event)}\n\n`);
    },
    end() {
      if (closed) return;
      close();
      res.end();
    },
    onClose(fn) {
      if (closed) fn();
      else closers.push(fn);
    },
    get closed() {
      return closed;
    },
  };
}

export type JobListener<E> = (event: E) => void;

/** A job's events so far, its listeners, and whether it has ended. */
export class Job<E> {
  readonly id = randomUUID();
  private readonly log: E[] = [];
  private listeners = new Set<JobListener<E>>();
  private endListeners = new Set<() => void>();
  finished = false;

  constructor(readonly owner: string) {}

  /** Every event so far, in order. */
  get events(): readonly E[] {
    return this.log;
  }

  /** Clients currently following the job. */
  get followers(): number {
    return this.listeners.size;
  }

  emit(event: E): void {
    if (this.finished) return;
    this.log.push(event);
    for (const l of this.listeners) l(event);
  }

  finish(): void {
    if (this.finished) return;
    this.finished = true;
    for (const l of this.endListeners) l();
    this.listeners.clear();
    this.endListeners.clear();
  }

  /** Replays every event so far, then delivers the rest; `onEnd` runs when the job ends. */
  follow(listener: JobListener<E>, onEnd: () => void): () => void {
    for (const e of this.events) listener(e);
    if (this.finished) {
      onEnd();
      return () => {};
    }
    this.listeners.add(listener);
    this.endListeners.add(onEnd);
    return () => {
      this.listeners.delete(listener);
      this.endListeners.delete(onEnd);
    };
  }
}

/**
 * A finished job whose events are read from storage each time they are asked for: it keeps
 * only the way to find them, not the events themselves.
 */
class StoredJob<E> extends Job<E> {
  constructor(owner: string, private readonly load: () => E[]) {
    super(owner);
    this.finished = true;
  }

  override get events(): readonly E[] {
    return this.load();
  }
}

export class JobRegistry<E> {
  private jobs = new Map<string, Job<E>>();
  /** Jobs answering from storage, by owner and result, so asking again shares one. */
  private storedJobs = new Map<string, Job<E>>();

  /** Finished jobs stay readable this long, so a late subscriber still gets their ending. */
  constructor(private keepFinishedMs = 10 * 60_000) {}

  /** Jobs readable now, running or finished. */
  get size(): number {
    return this.jobs.size;
  }

  /**
   * A finished job answering with a stored result: `load` reads its events again whenever
   * they are asked for. The same owner asking for the same result (`key`) gets the same job.
   */
  stored(owner: string, key: string, load: () => E[]): Job<E> {
    const shared = `${owner}\n${key}`;
    const known = this.storedJobs.get(shared);
    if (known) return known;
    const job = new StoredJob(owner, load);
    this.jobs.set(job.id, job);
    this.storedJobs.set(shared, job);
    setTimeout(() => {
      this.jobs.delete(job.id);
      this.storedJobs.delete(shared);
    }, this.keepFinishedMs).unref();
    return job;
  }

  create(owner: string): Job<E> {
    const job = new Job<E>(owner);
    this.jobs.set(job.id, job);
    return job;
  }

  /** Ends a job and schedules it to be forgotten. */
  finish(job: Job<E>): void {
    job.finish();
    setTimeout(() => this.jobs.delete(job.id), this.keepFinishedMs).unref();
  }

  /** A job of this owner; other users' jobs do not exist for them. */
  get(id: string, owner: string): Job<E> | undefined {
    const job = this.jobs.get(id);
    return job?.owner === owner ? job : undefined;
  }
}

/** Streams a job's events to a client until the job ends or the client goes away. */
export function streamJob<E extends object>(res: ServerResponse, job: Job<E>): void {
  const stream = openEventStream(res);
  const stop = job.follow((e) => stream.send(e), () => stream.end());
  stream.onClose(stop);
}
