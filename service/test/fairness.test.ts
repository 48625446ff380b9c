import { Chess } from 'chess.js';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { START_FEN as START } from '../src/analysis/position.js';
import { analysisServices, configureAnalysis } from '../src/analysis/services.js';
import { FairQueue } from '../src/engine/fair-queue.js';
import { EnginePool } from '../src/engine/pool.js';
import { readStream } from './sse-client.js';
import { startService, type TestService } from './support/service.js';

/** Distinct legal positions: the start position after each first move. */
const POSITIONS = new Chess().moves().map((san) => {
  const c = new Chess();
  c.move(san);
  return c.fen();
});

describe('fair queue', () => {
  it.each([
    ['one owner keeps its order', [['a', 1], ['a', 2], ['a', 3]], [1, 2, 3]],
    ['a late owner is served after one item of the owner ahead', [['a', 1], ['a', 2], ['a', 3], ['b', 9]], [1, 9, 2, 3]],
    ['three owners take turns', [['a', 1], ['a', 2], ['b', 5], ['b', 6], ['c', 8]], [1, 5, 8, 2, 6]],
  ] as const)('%s', (_case, pushes, order) => {
    const q = new FairQueue<number>();
    for (const [owner, item] of pushes) q.push(owner, item);
    const out: number[] = [];
    for (let item = q.shift(); item !== undefined; item = q.shift()) out.push(item);
    expect(out).toEqual(order);
    expect(q.size).toBe(0);
  });

  it('serves an owner again after it ran dry and came back', () => {
    const q = new FairQueue<string>();
    q.push('a', 'a1');
    expect(q.shift()).toBe('a1');
    q.push('b', 'b1');
    q.push('a', 'a2');
    expect([q.shift(), q.shift(), q.shift()]).toEqual(['b1', 'a2', undefined]);
  });
});

describe('engine pool shared by users', () => {
  let pool: EnginePool | undefined;
  afterEach(() => pool?.closeNow());

  it("starts another user's search before one user's backlog drains", async () => {
    pool = new EnginePool({ size: 1 });
    const finished: string[] = [];
    const search = (owner: string, fen: string) =>
      pool!.search(fen, { depth: 6 }, 'interactive', owner).then(() => finished.push(owner));
    const backlog = POSITIONS.slice(0, 8).map((fen) => search('a', fen));
    const other = search('b', START);
    await Promise.all([...backlog, other]);
    // One search of the backlog may be running already, one more is served before b's turn.
    expect(finished.indexOf('b')).toBeLessThanOrEqual(2);
    expect(finished.filter((o) => o === 'a')).toHaveLength(8);
  });

  it.each(['deep', 'background'] as const)(
    "runs another user's %s search while one user keeps sending quick searches",
    async (priority) => {
      pool = new EnginePool({ size: 1 });
      pool.warmUp();
      while (pool.pids().length < 1) await new Promise((r) => setTimeout(r, 20));
      // User a keeps 4 quick searches waiting: each one answered is followed by another.
      let quickAnswered = 0;
      let stop = false;
      const keepAsking = async (fen: string) => {
        while (!stop) {
          await pool!.search(fen, { depth: 8 }, 'interactive', 'a');
          quickAnswered++;
        }
      };
      const flood = POSITIONS.slice(0, 4).map(keepAsking);
      await new Promise((r) => setTimeout(r, 100));
      const answeredBefore = quickAnswered;
      const out = await pool.search(START, { depth: 10 }, priority, 'b');
      const answeredDuring = quickAnswered - answeredBefore;
      stop = true;
      await Promise.all(flood);
      expect(out.lines.length).toBeGreaterThan(0);
      // b's turn came after at most a few of a's searches, not once a's stream ran dry (it never does).
      expect(answeredDuring).toBeLessThanOrEqual(3);
    },
  );

  describe('a first look of a user with no other first look waiting', () => {
    const LONG = { depth: 40, movetimeMs: 1500 };
    const SHORT = { depth: 6 };
    it.each([
      // [case, a's searches, b's searches before the measured one, is a's running search stopped]
      ['stops the running search of a user with more waiting, which is done again later', 3, 0, true],
      ['waits for a user whose only search is running', 1, 0, false],
      ['is no first look when the same user already waits', 3, 1, false],
      ['is still one when the same user has a deep search waiting', 3, 'deep', true],
    ] as const)('%s', async (_case, aSearches, bBefore, stopped) => {
      pool = new EnginePool({ size: 1 });
      pool.warmUp();
      while (pool.pids().length < 1) await new Promise((r) => setTimeout(r, 20));
      const finished: string[] = [];
      const search = (who: string, fen: string, budget: { depth: number; movetimeMs?: number }) =>
        pool!.search(fen, budget, 'interactive', who[0]).then((out) => {
          finished.push(who);
          return out;
        });
      const aDone = POSITIONS.slice(0, aSearches).map((fen, i) => search(`a${i}`, fen, LONG));
      await new Promise((r) => setTimeout(r, 200)); // a0 is searching
      const bDone = bBefore === 'deep'
        ? [pool.search(POSITIONS[10], SHORT, 'deep', 'b')]
        : POSITIONS.slice(10, 10 + bBefore).map((fen, i) => search(`b${i}`, fen, SHORT));
      const measured = search('b-first', START, SHORT);
      const outs = await Promise.all([...aDone, ...bDone, measured]);
      // A stopped search is not answered with what it had found when stopped (that answer would
      // come before b's): it answers after b's, once searched again.
      expect(finished.indexOf('b-first') < finished.indexOf('a0')).toBe(stopped);
      for (const out of outs) expect(out.lines.length).toBeGreaterThan(0);
    });

    it('stops a search at most once, so first looks in a stream cannot starve a backlog', async () => {
      pool = new EnginePool({ size: 1 });
      pool.warmUp();
      while (pool.pids().length < 1) await new Promise((r) => setTimeout(r, 20));
      const finished: string[] = [];
      const search = (who: string, fen: string, budget: { depth: number; movetimeMs?: number }) =>
        pool!.search(fen, budget, 'interactive', who[0]).then(() => finished.push(who));
      const backlog = POSITIONS.slice(0, 3).map((fen, i) => search(`a${i}`, fen, LONG));
      await new Promise((r) => setTimeout(r, 200));
      await search('b-first', START, SHORT); // stops a0, which is searched again next
      await new Promise((r) => setTimeout(r, 200));
      const c = search('c-first', POSITIONS[12], SHORT);
      await Promise.all([...backlog, c]);
      // c waits for the search b stopped instead of stopping it a second time.
      expect(finished.slice(0, 2)).toEqual(['b-first', 'a0']);
      expect(finished.indexOf('c-first')).toBeGreaterThan(finished.indexOf('a0'));
    });
  });

  it('keeps an engine free of deep searches for first looks', async () => {
    pool = new EnginePool({ size: 2 });
    pool.warmUp();
    while (pool.pids().length < 2) await new Promise((r) => setTimeout(r, 20));
    const finished: string[] = [];
    const deep = POSITIONS.slice(0, 2).map((fen) =>
      pool!.search(fen, { depth: 40, movetimeMs: 1000 }, 'deep', 'a').then(() => finished.push('deep')));
    await new Promise((r) => setImmediate(r));
    const first = pool.search(START, { depth: 6 }, 'interactive', 'b').then(() => finished.push('first look'));
    await Promise.all([...deep, first]);
    expect(finished[0]).toBe('first look');
  });
});

describe('analysis jobs shared by users', () => {
  let svc: TestService;
  let a: string;
  let b: string;
  beforeAll(async () => {
    svc = await startService();
    a = await svc.signUp();
    b = await svc.signUp();
  });
  afterAll(() => svc.close());

  const start = (token: string, fen: string) => svc.call('POST', '/analysis/start', { token, body: { fen } });

  it("gives another user's first evaluation its turn while one user has a backlog", async () => {
    configureAnalysis(svc.app.context, { engine: { size: 1 }, quick: { depth: 8 }, deep: { depth: 10 } });
    const backlog = POSITIONS.slice(0, 10);
    for (const fen of backlog) expect((await start(a, fen)).status).toBe(200);
    const started = await start(b, START);
    expect(started.status).toBe(200);

    let aUnfinishedAtB = -1;
    await readStream(`${svc.base}/analysis/jobs/${started.body.job_id}/events`, {
      token: b,
      onEvent: (e) => {
        if (e.type !== 'p_quick_done') return false;
        aUnfinishedAtB = analysisServices(svc.app.context).activeByOwner.get(svc.userId(a)) ?? 0;
        return true;
      },
    });
    // Most of the backlog is still waiting when the other user's first look is done.
    expect(aUnfinishedAtB).toBeGreaterThanOrEqual(backlog.length - 2);
  });

  it('caps the unfinished analyses of one user with a 429, and only that user', async () => {
    configureAnalysis(svc.app.context, { engine: { size: 1 }, quick: { depth: 30, movetimeMs: 5000 }, maxJobsPerUser: 3 });
    const fens = POSITIONS.slice(10, 14);
    for (const fen of fens.slice(0, 3)) expect((await start(a, fen)).status).toBe(200);

    const refused = await start(a, fens[3]);
    expect(refused.status).toBe(429);
    expect(refused.body.detail).toBe('You already have 3 analyses waiting or running. Wait for some of them to finish, then try again.');
    expect(refused.headers.get('retry-after')).toBe('5');
    // Asking again for a running analysis joins it rather than counting twice.
    expect((await start(a, fens[0])).status).toBe(200);
    expect((await svc.call('POST', '/game-analysis/start', { token: a, body: { pgn: '1. e4 e5 2. Nf3 *' } })).status).toBe(429);
    expect((await start(b, fens[3])).status).toBe(200);
    configureAnalysis(svc.app.context, { engine: { size: 1 } });
  });

  describe('coach answers count under the same cap', () => {
    const threadOf = async (token: string) => {
      const session = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START } });
      return (await svc.call('POST', `/coaching-sessions/${session.body.id}/conversations`, { token })).body.conversation_id as string;
    };
    const ask = (token: string, thread: string, fen: string) =>
      readStream(`${svc.base}/chat/message`, { method: 'POST', token, body: { session_id: thread, message: 'What is the plan?', fen } });

    it.each([
      ['a user holding the most analyses is refused a coach answer, another user is not', 'analyses'],
      ['parallel questions beyond the cap are refused', 'questions'],
    ])('%s', async (_case, held) => {
      configureAnalysis(svc.app.context, { engine: { size: 1 }, quick: { depth: 30, movetimeMs: 3000 }, maxJobsPerUser: 2 });
      const [heavy, other] = [await svc.signUp(), await svc.signUp()];
      const [heavyThread, otherThread] = [await threadOf(heavy), await threadOf(other)];
      const fens = POSITIONS.slice(14, 18);
      let statuses: number[];
      if (held === 'analyses') {
        for (const fen of fens.slice(0, 2)) expect((await start(heavy, fen)).status).toBe(200);
        statuses = [(await ask(heavy, heavyThread, fens[2])).status];
      } else {
        statuses = (await Promise.all(fens.map((fen) => ask(heavy, heavyThread, fen)))).map((r) => r.status).sort();
      }
      expect(statuses.filter((s) => s === 429)).toHaveLength(held === 'analyses' ? 1 : 2);
      expect(statuses.filter((s) => s !== 429).every((s) => s === 200)).toBe(true);
      const others = await ask(other, otherThread, fens[3]);
      expect(others.status).toBe(200);
      expect(others.events.at(-1).type).toBe('done');
      configureAnalysis(svc.app.context, { engine: { size: 1 } });
    }, 60_000);
  });
});
