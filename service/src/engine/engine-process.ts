// One long-lived engine process spoken to over UCI. It runs one search at a time; the pool
// decides which process gets which search.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { createInterface } from 'node:readline';
import { parseBestMove, parseInfoLine, SearchCollector, type SearchOutput } from './uci.js';

export interface SearchBudget {
  /** Stop at this depth… */
  depth?: number;
  /** …or after this long, whichever comes first. */
  movetimeMs?: number;
  multiPv?: number;
}

export class EngineError extends Error {}

export interface EngineProcessOptions {
  enginePath: string;
  hashMb: number;
  /** How long past its budget a search may run before the process counts as hung. */
  graceMs: number;
}

type Waiter = { match: (line: string) => boolean; resolve: () => void };

export class EngineProcess {
  private child: ChildProcessWithoutNullStreams;
  private waiter: Waiter | null = null;
  private onLine: ((line: string) => void) | null = null;
  private failPending: ((err: Error) => void) | null = null;
  private exited = false;
  private currentMultiPv = 1;

  private constructor(private opts: EngineProcessOptions) {
    this.child = spawn(opts.enginePath, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stdin.on('error', () => { /* reported through 'exit' */ });
    this.child.stderr.resume();
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      this.onLine?.(line);
      if (this.waiter?.match(line)) {
        const w = this.waiter;
        this.waiter = null;
        w.resolve();
      }
    });
    const fail = (why: string) => {
      if (this.exited) return;
      this.exited = true;
      this.failPending?.(new EngineError(why));
    };
    this.child.on('error', (err) => fail(`Engine could not be started: ${err.message}`));
    this.child.on('exit', (code, signal) =>
      fail(`Engine stopped unexpectedly (${signal ?? `exit code ${code}`})`));
  }

  static async start(opts: EngineProcessOptions): Promise<EngineProcess> {
    const engine = new EngineProcess(opts);
    try {
      await engine.exchange(['uci'], (l) => l === 'uciok', 10_000);
      engine.send([`setoption name Threads value 1`, `setoption name Hash value ${opts.hashMb}`]);
      await engine.exchange(['isready'], (l) => l === 'readyok', 10_000);
    } catch (err) {
      engine.kill();
      throw err;
    }
    return engine;
  }

  get alive(): boolean {
    return !this.exited;
  }

  get pid(): number | undefined {
    return this.child.pid;
  }

  async search(fen: string, budget: SearchBudget): Promise<SearchOutput> {
    const multiPv = budget.multiPv ?? 1;
    const collector = new SearchCollector();
    let bestMove: string | null = null;
    this.onLine = (line) => {
      const info = parseInfoLine(line);
      if (info) collector.add(info);
      const best = parseBestMove(line);
      if (best !== undefined) bestMove = best;
    };
    const go = ['go'];
    if (budget.depth !== undefined) go.push('depth', String(budget.depth));
    if (budget.movetimeMs !== undefined) go.push('movetime', String(budget.movetimeMs));
    const commands = [`position fen ${fen}`, go.join(' ')];
    if (multiPv !== this.currentMultiPv) {
      commands.unshift(`setoption name MultiPV value ${multiPv}`);
      this.currentMultiPv = multiPv;
    }
    // Without a time limit the wait is bounded only by the grace period.
    const limit = (budget.movetimeMs ?? 0) + this.opts.graceMs;
    try {
      await this.exchange(commands, (l) => l.startsWith('bestmove'), limit);
    } finally {
      this.onLine = null;
    }
    return collector.finish(bestMove);
  }

  /** Ends the running search now; it answers with what it has found so far. */
  stop(): void {
    // Sent while idle, a stop is ignored; commands are read in order, so it cannot reach a later search.
    if (this.onLine) this.send(['stop']);
  }

  kill(): void {
    this.exited = true;
    this.failPending = null;
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGKILL');
  }

  private send(commands: string[]): void {
    if (!this.exited) this.child.stdin.write(commands.map((c) => `${c}\n`).join(''));
  }

  /** Sends commands and waits for a matching answer line, a crash, or the time limit. */
  private exchange(commands: string[], match: (line: string) => boolean, limitMs: number): Promise<void> {
    if (this.exited) return Promise.reject(new EngineError('Engine is not running'));
    return new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiter = null;
        this.failPending = null;
        this.kill();
        reject(new EngineError(`Engine did not answer within ${Math.round(limitMs / 1000)} s and was restarted`));
      }, limitMs);
      const settle = () => {
        clearTimeout(timer);
        this.failPending = null;
      };
      this.waiter = { match, resolve: () => { settle(); resolve(); } };
      this.failPending = (err) => { settle(); this.waiter = null; reject(err); };
      this.send(commands);
    });
  }
}
