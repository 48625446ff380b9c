// Large but allowed input is worked on in slices: a cheap request sent while a heavy one is
// being worked on is answered before the heavy one is. Input whose very parsing would stall
// the service (JSON nested a million levels deep) is refused before it is parsed.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { configureAnalysis } from '../src/analysis/services.js';
import { MAX_JSON_DEPTH } from '../src/http/json-depth.js';
import { HEAVY_HEADER, watchHeavyRequests, type HeavyProbe } from './support/heavy-probe.js';
import { startService, type TestService } from './support/service.js';

const MIB = 1024 * 1024;
/** Batches of heavy requests sent before a cheap request must have come back during one. */
const MAX_BATCHES = 10;
const NESTING = 116_497;
/** One game with side lines nested one inside the next, just under 1 MiB. */
const NESTED_LINES = `1. e4 ${'( 1. d4 '.repeat(NESTING)}${')'.repeat(NESTING)} e5 *`;
/** Just under 1 MiB of header lines, then one move. */
function headerLines(): string {
  const lines: string[] = [];
  let size = 0;
  for (let i = 0; size < MIB - 200; i++) {
    const line = `[Note${i} "a header nobody reads"]\n`;
    lines.push(line);
    size += line.length;
  }
  return `${lines.join('')}\n1. e4 *`;
}

let svc: TestService;
let token: string;
let probe: HeavyProbe;
beforeAll(async () => {
  svc = await startService();
  token = await svc.signUp();
  probe = watchHeavyRequests(svc.app.server);
  configureAnalysis(svc.app.context, { engine: { size: 1 }, game: { depth: 4, movetimeMs: 50 } });
});
afterAll(async () => {
  probe.stop();
  await svc.close();
});

describe('a cheap request is answered while a large game is read', () => {
  it.each([
    ['eight validations of side lines nested 116,497 deep at once', 8, '/coaching-sessions/validate', NESTED_LINES, 200],
    ['eight validations of 1 MiB of header lines at once', 8, '/coaching-sessions/validate', headerLines(), 200],
    ['sixteen game analyses of side lines nested 116,497 deep at once', 16, '/game-analysis/start', NESTED_LINES, 200],
    ['sixteen game analyses of 1 MiB of header lines at once', 16, '/game-analysis/start', headerLines(), 200],
  ])('%s', async (_case, copies, path, pgn, status) => {
    expect(Buffer.byteLength(pgn)).toBeLessThan(MIB);
    // On a fast machine a batch can be over within a slice or two, before a cheap request gets
    // back; work done in one piece lets none through in any batch.
    let answered = 0;
    for (let batch = 0; batch < MAX_BATCHES && answered === 0; batch++) {
      const heavy = Promise.all(Array.from({ length: copies }, () =>
        svc.call('POST', path, { token, body: { pgn }, headers: HEAVY_HEADER })));
      answered = await probe.cheapAnsweredDuring(heavy, async () => {
        expect((await svc.call('GET', '/auth/config')).status).toBe(200);
      });
      for (const res of await heavy) expect(res.status).toBe(status);
    }
    expect(answered).toBeGreaterThan(0);
  }, 90_000);
});

describe('JSON nested deeper than any body the service reads', () => {
  const deep = (levels: number) => '['.repeat(levels) + ']'.repeat(levels);
  it.each([
    // Within the small body cap of the routes open before sign-in.
    ['60,000 unclosed lists, without signing in', '/auth/login', null, '['.repeat(60_000)],
    ['lists closed again, without signing in', '/auth/register', null, deep(30_000)],
    ['a million unclosed lists to a route that takes whole games', '/games/import', 'token', '['.repeat(1_048_000)],
    ['records inside records', '/games/import', 'token', `${'{"a":'.repeat(MAX_JSON_DEPTH + 1)}1${'}'.repeat(MAX_JSON_DEPTH + 1)}`],
  ])('is refused before parsing: %s', async (_case, path, auth, raw) => {
    const res = await svc.call('POST', path, { raw, token: auth ? token : undefined });
    expect(res.status).toBe(422);
    expect(res.body.detail).toEqual([{ loc: ['body', 0], msg: `JSON nested more than ${MAX_JSON_DEPTH} levels deep`, type: 'json_invalid' }]);
  });

  it.each([
    ['brackets inside a text', { pgn: `{ ${'[['.repeat(5000)} } 1. e4 *` }],
    ['escaped quotes before brackets inside a text', { pgn: `{ \\" ${'"[{'.repeat(5000)} } 1. e4 *` }],
  ])('reads %s as text', async (_case, body) => {
    const res = await svc.call('POST', '/coaching-sessions/validate', { token, body });
    expect(res.status).toBe(200);
    expect(res.body.valid).toBe(true);
  });
});
