// The work one request may cause is bounded, and long but allowed work is done in slices:
// a cheap request sent meanwhile is answered while the heavy one is still running.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { START_FEN } from '../src/analysis/position.js';
import { configureAnalysis } from '../src/analysis/services.js';
import { MAX_GAME_PLIES } from '../src/chess/pgn.js';
import { scanPgn } from '../src/chess/pgn-scan.js';
import { MAX_TREE_MOVES } from '../src/coach/move-tree.js';
import { readStream } from './sse-client.js';
import { startService, type TestService } from './support/service.js';

const SHUFFLE = ['Nf3', 'Nf6', 'Ng1', 'Ng8'];
/** A legal game of knight moves there and back, `plies` half-moves long. */
function shuffleMoves(plies: number): string[] {
  return Array.from({ length: plies }, (_, i) => SHUFFLE[i % 4]);
}
function shufflePgn(plies: number): string {
  const moves = shuffleMoves(plies);
  const parts: string[] = [];
  for (let i = 0; i < moves.length; i += 2) parts.push(`${i / 2 + 1}. ${moves.slice(i, i + 2).join(' ')}`);
  return `[White "Knight"]\n[Black "Shuffle"]\n\n${parts.join(' ')} *`;
}

let svc: TestService;
let token: string;
beforeAll(async () => {
  svc = await startService();
  token = await svc.signUp();
});
afterAll(() => svc.close());

/**
 * Sends cheap requests one after another until `isRunning()` turns false and counts those
 * answered while it was still true: a blocked event loop answers none.
 */
async function cheapAnswersWhile(isRunning: () => boolean, settled: Promise<unknown>): Promise<number> {
  let answered = 0;
  let over = false;
  void settled.finally(() => (over = true));
  while (!over && isRunning()) {
    const res = await svc.call('GET', '/auth/config');
    expect(res.status).toBe(200);
    if (!over && isRunning()) answered++;
  }
  return answered;
}

describe('games of any length are read without recursion', () => {
  const longest = shufflePgn(140_000);
  const nested = `1. e4 ${'(1. d4 '.repeat(20_000)}${')'.repeat(20_000)} e5 *`;

  it('scans a 1 MiB game of 140,000 half-moves and stops at the limit', async () => {
    expect(Buffer.byteLength(longest)).toBeLessThan(1024 * 1024);
    expect(await scanPgn(longest, MAX_GAME_PLIES)).toEqual({ ok: false, tooLarge: true, error: `The game is longer than ${MAX_GAME_PLIES} half-moves` });
    expect(await scanPgn(nested, MAX_GAME_PLIES)).toMatchObject({ ok: true, value: { sans: ['e4', 'e5'], termination: '*' } });
  });

  it.each([
    ['import', '/games/import', (pgn: string) => ({ pgn })],
    ['session creation', '/coaching-sessions', (pgn: string) => ({ root_fen: START_FEN, root_pgn: pgn })],
    ['game analysis', '/game-analysis/start', (pgn: string) => ({ pgn })],
  ])('%s refuses a game over the limit with a 413 and accepts deeply nested side lines', async (_, path, body) => {
    const tooLong = await svc.call('POST', path, { token, body: body(longest) });
    expect(tooLong.status).toBe(413);
    expect(tooLong.body.detail).toBe(`The game is longer than ${MAX_GAME_PLIES} half-moves`);
    if (path !== '/game-analysis/start') expect((await svc.call('POST', path, { token, body: body(nested) })).status).toBe(200);
  });

  it('validation names the limit instead of failing', async () => {
    const res = await svc.call('POST', '/coaching-sessions/validate', { token, body: { pgn: longest } });
    expect(res.body).toMatchObject({ valid: false, error: `The game is longer than ${MAX_GAME_PLIES} half-moves` });
  });

  it('caps the part of a bad game that is echoed back', async () => {
    const res = await svc.call('POST', '/games/import', { token, body: { pgn: `1. ${'Q'.repeat(500_000)} *` } });
    expect(res.status).toBe(400);
    expect(res.body.detail.length).toBeLessThan(120);
  });

  describe('caps what is echoed of a bad game wherever a game is read', () => {
    const BAD_GAMES: [string, string][] = [
      ['one long word', `1. ${'Q'.repeat(500_000)} *`],
      ['a long run of one character', `1. e4 ${'¤'.repeat(300_000)} *`],
      ['a header never closed', `[Event "${'x'.repeat(500_000)}`],
      ['a long FEN header', `[FEN "${'8/'.repeat(1500)}"]\n\n1. e4 *`],
      ['a comment never closed', `1. e4 {${'y'.repeat(500_000)}`],
      ['an illegal move after a long game', `${shufflePgn(2000).slice(0, -2)} Qxh8 *`],
    ];
    // (A position analysis reads its game only for a summary and goes on without one.)
    const ENDPOINTS: [string, string, (pgn: string) => object][] = [
      ['import', '/games/import', (pgn) => ({ pgn })],
      ['validation', '/coaching-sessions/validate', (pgn) => ({ pgn })],
      ['session creation', '/coaching-sessions', (pgn) => ({ root_fen: START_FEN, root_pgn: pgn })],
      ['game analysis', '/game-analysis/start', (pgn) => ({ pgn })],
    ];
    it.each(ENDPOINTS.flatMap(([name, path, body]) => BAD_GAMES.map(([game, pgn]) => [name, game, path, body(pgn)] as const)))(
      '%s, %s',
      async (_name, _game, path, body) => {
        const res = await svc.call('POST', path, { token, body });
        if (path === '/coaching-sessions/validate') {
          expect(res.body.valid).toBe(false);
          expect(res.body.error.length).toBeGreaterThan(10);
        } else {
          expect([400, 413, 422]).toContain(res.status);
        }
        expect(res.text.length).toBeLessThan(400);
      },
    );
  });

  it('answers other requests while a game at the limit is read', async () => {
    let running = true;
    const heavy = svc.call('POST', '/games/import', { token, body: { pgn: shufflePgn(MAX_GAME_PLIES) } }).finally(() => (running = false));
    const answered = await cheapAnswersWhile(() => running, heavy);
    expect((await heavy).status).toBe(200);
    expect(answered).toBeGreaterThan(2);
  });
});

describe('move trees sent with a question', () => {
  let threadId: string;
  beforeAll(async () => {
    configureAnalysis(svc.app.context, { engine: { size: 1 } });
    const session = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START_FEN } });
    threadId = (await svc.call('POST', `/coaching-sessions/${session.body.id}/conversations`, { token })).body.conversation_id;
  });

  const node = (nodeId: number, moves: string[], parentNodeId = nodeId === 0 ? -1 : 0) => ({ nodeId, parentNodeId, edgeNodeIndex: 0, moves });
  const ask = (moveTree: unknown, extra: object = {}) =>
    readStream(`${svc.base}/chat/message`, { method: 'POST', token, body: { session_id: threadId, message: 'Plan?', fen: START_FEN, move_tree: moveTree, ...extra } });

  it.each([
    ['one line of 200,000 moves (1.2 MB)', [node(0, shuffleMoves(200_000))], 413, 'Request body is larger than 640 KiB'],
    ['one line over the move limit', [node(0, shuffleMoves(MAX_TREE_MOVES + 1))], 422, ['body', 'move_tree', 0, 'moves']],
    ['more nodes than the limit', Array.from({ length: 5001 }, (_, i) => node(i, [])), 422, ['body', 'move_tree']],
    ['more moves than the limit over several nodes', [0, 1, 2].map((i) => node(i, shuffleMoves(2000))), 413, `The move tree has more than ${MAX_TREE_MOVES} moves`],
    ['a node without moves', [{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0 }], 422, ['body', 'move_tree', 0, 'moves']],
    ['a node id that is no integer', [{ ...node(0, []), nodeId: 1e30 }], 422, ['body', 'move_tree', 0, 'nodeId']],
    ['a tree that is not a list', { nodes: [] }, 422, ['body', 'move_tree']],
  ])('refuses %s before any work', async (_, tree, status, loc) => {
    const res = await ask(tree);
    expect(res.status).toBe(status);
    expect(res.events).toEqual([]);
    const detail = JSON.parse(res.text).detail;
    if (Array.isArray(loc)) expect(detail[0].loc).toEqual(loc);
    else expect(detail).toBe(loc);
  });

  it('answers other requests while the longest allowed line is walked', async () => {
    let walking = false;
    let ended = false;
    const heavy = readStream(`${svc.base}/chat/message`, {
      method: 'POST', token,
      body: { session_id: threadId, message: 'Plan?', fen: START_FEN, move_tree: [node(0, shuffleMoves(MAX_TREE_MOVES))], active_node_id: 0, active_move_index: MAX_TREE_MOVES },
      // The tree is walked between the first status and the engine's work.
      onEvent: (e) => {
        if (e.type === 'status') walking = true;
        if (e.type === 'thinking_start') walking = false;
      },
    }).finally(() => (ended = true));
    while (!walking && !ended) await svc.call('GET', '/auth/config');
    const answered = await cheapAnswersWhile(() => walking, heavy);
    const res = await heavy;
    expect(res.events.at(-1).type).toBe('done');
    // The board shown is the start position, reached again after 5000 knight moves: the answer names that point.
    expect(res.events.at(-1).position_library.here).toEqual({ node_id: 0, move_index: MAX_TREE_MOVES - 1 });
    expect(answered).toBeGreaterThan(2);
  });
});
