// Engine faults during a game analysis: an engine that dies is replaced and its search done
// again, so one crash does not fail the game; a game that fails anyway calls off the searches
// it still had waiting, and its place under the per-user cap is free at once.
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { analysisServices, configureAnalysis } from '../src/analysis/services.js';
import { readStream } from './sse-client.js';
import { PGN_SIMPLE, startService, type TestService } from './support/service.js';

const CRASHING = path.join(import.meta.dirname, 'fakes', 'crashing-engine.sh');
const LONGER = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *';

let svc: TestService;
let token: string;
beforeAll(async () => {
  svc = await startService();
  token = await svc.signUp();
});
afterAll(() => svc.close());

describe('a game analysis when an engine dies', () => {
  it.each([
    ['one engine killed once: the game is analysed in full', undefined, PGN_SIMPLE, 'done'],
    ['every engine dying at every search: the game fails', CRASHING, LONGER, 'error'],
  ])('%s', async (_case, enginePath, pgn, last) => {
    const services = configureAnalysis(svc.app.context, { engine: { size: 1, enginePath }, game: { depth: 40, movetimeMs: 300 } });
    const user = svc.userId(token);
    const start = await svc.call('POST', '/game-analysis/start', { token, body: { pgn } });
    expect(start.status).toBe(200);
    if (!enginePath) {
      while (services.pool.pids().length === 0) await new Promise((r) => setTimeout(r, 20));
      await new Promise((r) => setTimeout(r, 150));
      process.kill(services.pool.pids()[0], 'SIGKILL');
    }
    let waitingAtEnd = -1;
    const res = await readStream(`${svc.base}/game-analysis/jobs/${start.body.job_id}/events`, {
      token,
      onEvent: (e) => {
        if (e.type !== 'error' && e.type !== 'done') return false;
        waitingAtEnd = analysisServices(svc.app.context).pool.waiting;
        return true;
      },
    });
    const types = res.events.map((e) => e.type);
    expect(types.at(-1)).toBe(last);
    if (last === 'done') expect(types).toEqual(['g_evals_done', 'g_key_positions_done', 'done']);
    else expect(res.events.at(-1).message).toMatch(/^Game analysis failed: Engine stopped unexpectedly \(exit code 3\)$/);
    // Nothing of the game is left waiting for an engine once its end is known.
    expect(waitingAtEnd).toBe(0);
    await new Promise((r) => setImmediate(r));
    expect(analysisServices(svc.app.context).activeByOwner.get(user)).toBeUndefined();
  });
});
