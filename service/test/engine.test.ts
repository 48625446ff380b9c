import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { START_FEN as START } from '../src/analysis/position.js';
import { toStockfishResult } from '../src/analysis/stockfish-result.js';
import { EnginePool } from '../src/engine/pool.js';
import { parseInfoLine, SearchCollector } from '../src/engine/uci.js';

const fakes = path.join(import.meta.dirname, 'fakes');

function isRunning(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function waitUntil(check: () => boolean, ms = 3000): Promise<boolean> {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return check();
}

describe('UCI output', () => {
  it.each([
    ['info depth 12 seldepth 15 multipv 2 score cp -31 nodes 1 pv e7e5 g1f3',
      { multipv: 2, depth: 12, scoreCp: -31, scoreMate: null, pv: ['e7e5', 'g1f3'] }],
    ['info depth 5 multipv 1 score mate -2 pv e1e2 d8h4', { multipv: 1, depth: 5, scoreCp: null, scoreMate: -2, pv: ['e1e2', 'd8h4'] }],
    ['info depth 20 score cp 35 lowerbound pv e2e4', null],
    ['info depth 3 currmove e2e4 currmovenumber 1', null],
    ['info string NNUE evaluation using nn.nnue enabled', null],
    ['bestmove e2e4 ponder e7e5', null],
  ])('%s', (line, expected) => {
    expect(parseInfoLine(line)).toEqual(expected);
  });

  it('keeps the latest line per rank and drops ranks left from an older iteration', () => {
    const c = new SearchCollector();
    for (const l of [
      'info depth 9 multipv 1 score cp 10 pv e2e4',
      'info depth 9 multipv 2 score cp 5 pv d2d4',
      'info depth 9 multipv 3 score cp 1 pv c2c4',
      'info depth 11 multipv 1 score cp 20 pv g1f3',
      'info depth 11 multipv 2 score cp 15 pv e2e4',
    ]) c.add(parseInfoLine(l)!);
    const out = c.finish('g1f3');
    expect(out.lines.map((l) => l.pv[0])).toEqual(['g1f3', 'e2e4']);
    expect(out.depth).toBe(11);
  });

  it('lists a move reported under two ranks (one from the iteration before) once, at its better rank', () => {
    const c = new SearchCollector();
    for (const l of [
      'info depth 10 multipv 1 score cp 20 pv e2e4 e7e5',
      'info depth 10 multipv 2 score cp 18 pv g1f3 d7d5',
      'info depth 10 multipv 3 score cp 10 pv d2d4 g8f6',
      'info depth 11 multipv 1 score cp 25 pv g1f3 c7c5',
    ]) c.add(parseInfoLine(l)!);
    const result = toStockfishResult(START, c.finish('g1f3'));
    expect(result.lines.map((l) => [l.rank, l.move_uci, l.score_cp])).toEqual([[1, 'g1f3', 25], [2, 'd2d4', 10]]);
  });
});

describe('engine pool', () => {
  let pool: EnginePool | undefined;
  afterEach(async () => {
    await pool?.close();
    pool = undefined;
  });

  it('runs multi-line searches and serves a queue longer than the pool', async () => {
    pool = new EnginePool({ size: 2 });
    const outs = await Promise.all(
      Array.from({ length: 6 }, (_, i) => pool!.search(START, { depth: 6 + (i % 2), multiPv: 3 })),
    );
    for (const out of outs) {
      expect(out.lines).toHaveLength(3);
      expect(out.lines.map((l) => l.multipv)).toEqual([1, 2, 3]);
      expect(out.bestMove).toBe(out.lines[0].pv[0]);
      expect(new Set(out.lines.map((l) => l.pv[0])).size).toBe(3);
    }
    expect(pool.pids()).toHaveLength(2);
  });

  it('starts its engines ahead of the first search when asked', async () => {
    pool = new EnginePool({ size: 2 });
    expect(pool.pids()).toEqual([]);
    pool.warmUp();
    const search = pool.search(START, { depth: 3 });
    expect((await search).lines).toHaveLength(1);
    expect(await waitUntil(() => pool!.pids().length === 2)).toBe(true);
  });

  it('reports mate scores and positions without legal moves', async () => {
    pool = new EnginePool({ size: 1 });
    const mateInOne = '6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1';
    const mated = 'R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1';
    const a = await pool.search(mateInOne, { depth: 5 });
    expect(a.lines[0].scoreMate).toBe(1);
    expect(a.bestMove).toBe('a1a8');
    const b = await pool.search(mated, { depth: 5 });
    expect(b.bestMove).toBeNull();
  });

  it.each([
    ['once: a fresh engine answers the search', 1, null],
    ['twice: the search fails with a clear error', 2, /Engine stopped unexpectedly \(SIGKILL\)/],
  ] as const)('replaces an engine killed during a search %s', async (_case, kills, error) => {
    pool = new EnginePool({ size: 1 });
    await pool.search(START, { depth: 1 });
    const killed: number[] = [];
    const long = pool.search(START, { depth: 40, movetimeMs: 1500 });
    for (let i = 0; i < kills; i++) {
      // Each kill waits for the engine now searching: the first one, then its replacement.
      expect(await waitUntil(() => pool!.pids().length === 1 && !killed.includes(pool!.pids()[0]), 10_000)).toBe(true);
      await new Promise((r) => setTimeout(r, 200));
      killed.push(pool.pids()[0]);
      process.kill(killed.at(-1)!, 'SIGKILL');
    }
    if (error) await expect(long).rejects.toThrow(error);
    else expect((await long).lines[0].pv.length).toBeGreaterThan(0);
    const after = await pool.search(START, { depth: 4 });
    expect(after.lines[0].pv.length).toBeGreaterThan(0);
    expect(pool.pids()).toHaveLength(1);
    expect(killed).not.toContain(pool.pids()[0]);
  });

  it.each([
    ['waiting', 1],
    ['running', 0],
  ] as const)('calls off a %s search whose caller gives up', async (_case, ahead) => {
    pool = new EnginePool({ size: 1 });
    const blockers = Array.from({ length: ahead }, () => pool!.search(START, { depth: 40, movetimeMs: 1500 }));
    const giveUp = new AbortController();
    const cancelled = pool.search(START, { depth: 40, movetimeMs: 20_000 }, 'interactive', '', giveUp.signal);
    await new Promise((r) => setTimeout(r, 300));
    giveUp.abort();
    await expect(cancelled).rejects.toThrow('Search cancelled');
    expect(pool.waiting).toBe(0);
    await Promise.all(blockers);
    // The engine is free again: the next search does not wait for the 20 s one.
    expect((await pool.search(START, { depth: 3 })).lines).toHaveLength(1);
  });

  it('kills a hung engine after its budget and grace period and fails the search', async () => {
    pool = new EnginePool({ size: 1, enginePath: path.join(fakes, 'hanging-engine.sh'), graceMs: 300 });
    await expect(pool.search(START, { movetimeMs: 100 })).rejects.toThrow(/did not answer/);
    expect(pool.pids()).toEqual([]);
  });

  it('reports an engine that cannot be started', async () => {
    pool = new EnginePool({ size: 1, enginePath: '/nonexistent/stockfish' });
    await expect(pool.search(START, { depth: 1 })).rejects.toThrow(/Engine could not be started/);
  });

  it('refuses work after closing and leaves no engine running', async () => {
    pool = new EnginePool({ size: 2 });
    await Promise.all([pool.search(START, { depth: 2 }), pool.search(START, { depth: 2 })]);
    const pids = pool.pids();
    const queued = pool.search(START, { movetimeMs: 5000 });
    const waiting = pool.search(START, { movetimeMs: 5000 });
    const third = pool.search(START, { movetimeMs: 5000 });
    await pool.close();
    await expect(Promise.all([queued, waiting, third])).rejects.toThrow(/shut down/);
    expect(await waitUntil(() => pids.every((p) => !isRunning(p)))).toBe(true);
    await expect(pool.search(START, { depth: 1 })).rejects.toThrow(/shut down/);
  });

  it.each(['exit', 'SIGKILL'])('leaves no engine behind when the service ends (%s)', async (how) => {
    const child = spawn(process.execPath, ['--import', 'tsx', path.join(fakes, 'pool-holder.ts'), how],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    const [chunk] = await once(child.stdout, 'data');
    const pids = JSON.parse(String(chunk)) as number[];
    expect(pids).toHaveLength(2);
    if (how === 'SIGKILL') child.kill('SIGKILL');
    await once(child, 'exit');
    expect(await waitUntil(() => pids.every((p) => !isRunning(p)))).toBe(true);
  });
});
