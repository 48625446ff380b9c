// One legality check for every position that comes from outside: the pure check itself, then
// every endpoint that takes a position or a game, against a real database and engine.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { START_FEN } from '../src/analysis/position.js';
import { configureAnalysis } from '../src/analysis/services.js';
import { positionProblem } from '../src/chess/legality.js';
import { readStream } from './sse-client.js';
import { startService, type TestService } from './support/service.js';

describe('legal positions', () => {
  it.each([
    ['the start position', START_FEN],
    ['bare kings', '4k3/8/8/8/8/8/8/4K3 w - - 0 1'],
    ['all four castling rights with kings and rooks at home', 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1'],
    ['one castling right whose rook is home', '4k3/8/8/8/8/8/8/4K2R w K - 0 1'],
    ['an en-passant square behind a pawn that just moved two squares', 'rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3'],
    ['black to move in check', '4k3/8/8/8/8/8/8/4RK2 b - - 0 1'],
    ['a double check', '4k3/8/5N2/8/8/8/8/4RK2 b - - 0 1'],
    ['three queens for two missing pawns', '4k3/8/8/8/8/8/PPPPPP2/QQQ1K3 w - - 0 1'],
    ['two bishops on one colour after a promotion', '4k3/8/8/8/8/8/1PPPPPPP/2B1KB1B w - - 0 1'],
    ['a double check by two rooks after a promotion with capture', '4R3/R3k3/8/8/8/8/8/4K3 b - - 0 1'],
    ['a check by the pawn that just moved two squares', '4k3/8/8/3p4/4K3/8/8/8 w - d6 0 2'],
    ['a check along the line a double step opened', '4b2k/8/8/1K1p4/8/8/8/8 w - d6 0 2'],
    ['doubled pawns after a capture', 'rnbqkbn1/pppppppp/8/8/8/5P2/PPPPPP1P/RNBQKBNR w KQq - 0 5'],
    ['a half-move clock as high as the moves allow', '4k3/8/8/8/8/8/8/4K3 b - - 11 6'],
    ['odd blanks around the fields', '  4k3/8/8/8/8/8/8/4K3   w  -  - 0 1 '],
  ])('accepts %s', (_, fen) => {
    expect(positionProblem(fen)).toBeNull();
  });

  it.each([
    ['castling rights without king or rook (the engine crashes on it)', '4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1', /white may castle kingside \(K\) but its king is not on e1 with a rook on h1/],
    ['a castling right whose rook has gone', 'r3k3/8/8/8/8/8/8/4K3 b k - 0 1', /^Invalid FEN: black may castle kingside \(k\) but its king is not on e8 with a rook on h8/],
    ['a castling right of a king that has moved', 'r3k2r/8/8/8/8/8/8/R2K3R w Q - 0 1', /white may castle queenside/],
    ['castling rights written twice', 'r3k2r/8/8/8/8/8/8/R3K2R w KK - 0 1', /not written as KQkq/],
    ['an en-passant square no pawn can have skipped', '4k3/8/8/8/8/8/8/4K3 b - e3 0 1', /no white pawn move can have left the en-passant square e3/],
    ['an en-passant square with its start square occupied', 'rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1', /en-passant square e3/],
    ['the side not to move in check', '4k3/8/8/8/8/8/8/4RK2 w - - 0 1', /the side not to move is in check/],
    ['check from three pieces', '4k3/8/3N1N2/8/8/8/8/4RK2 b - - 0 1', /in check from 3 pieces/],
    ['a white pawn on the last rank', 'P3k3/8/8/8/8/8/8/4K3 w - - 0 1', /edge rows|first or last rank/],
    ['a black pawn on the first rank', '4k3/8/8/8/8/8/8/p3K3 w - - 0 1', /edge rows|first or last rank/],
    ['no white king', '4k3/8/8/8/8/8/8/8 w - - 0 1', /king/],
    ['two black kings', '3kk3/8/8/8/8/8/8/4K3 w - - 0 1', /king/],
    ['kings side by side', '8/8/8/8/8/8/3kK3/8 w - - 0 1', /kings stand next to each other/],
    ['nine pawns', '4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1', /white has 9 pawns/],
    ['seventeen pieces', '4k3/8/8/8/NNNN4/PPPPPPPP/RNBQKBNR/8 w - - 0 1', /white has 20 pieces/],
    ['promoted pieces beyond the missing pawns', '4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1', /more promoted pieces \(1\) than missing pawns \(0\)/],
    ['two light-square bishops with all pawns', '4k3/8/8/8/8/8/PPPPPPPP/1B1BK3 w - - 0 1', /more promoted pieces/],
    ['a double check by two knights', '8/8/8/2n3n1/4K3/8/8/k7 w - - 0 1', /white is in check from two knights at once/],
    ['a double check by two pawns', '7k/8/8/3p1p2/4K3/8/8/8 w - - 0 2', /check from two pawns at once/],
    ['a double check by two bishops', '7k/8/2b3b1/8/4K3/8/8/8 w - - 0 2', /check from two bishops at once/],
    ['a double check by a knight and a pawn', '7k/8/8/2np4/4K3/8/8/8 w - - 0 2', /check from a knight and a pawn at once/],
    ['a double check by two rooks on one file', '4r2k/8/8/8/4K3/8/8/4r3 w - - 0 2', /two rooks on one line through the king/],
    ['a double check by two rooks on one rank', '7k/8/8/8/r3K2r/8/8/8 w - - 0 2', /two rooks on one line through the king/],
    ['a check by a pawn that has not moved', 'k7/4p3/5K2/8/8/8/8/8 w - - 0 1', /black pawn on e7, which has not moved/],
    ['an en-passant square while in check along a line the double step cannot have opened', '4r2k/8/8/3p4/8/8/8/4K3 w - d6 0 2', /en-passant square on d6 while in check/],
    ['an en-passant square with a half-move clock above 0', 'rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 1 3', /half-move clock is 1, not 0/],
    ['doubled pawns while the other side has all its pieces', 'rnbqkbnr/pppppppp/8/8/8/5P2/PPPPPP1P/RNBQKBNR w KQkq - 0 5', /white's pawns need 1 capture .* black has lost 0 pieces/],
    ['a promoted piece while no piece has been captured', 'rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPP1P/RNBQKBNR w KQkq - 0 5', /white has a promoted piece/],
    ['a half-move clock above the moves played', '4k3/8/8/8/8/8/8/4K3 w - - 11 6', /half-move clock \(11\) counts more moves than move 6 allows \(10\)/],
    ['move counters that are not whole numbers', '4k3/8/8/8/8/8/8/4K3 w - - 1x 1', /move counters/],
    ['a move counter past any game', '4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999', /move counters/],
    ['five fields', '4k3/8/8/8/8/8/8/4K3 w - - 0', /^Invalid FEN/],
    ['no position at all', 'not a fen', /^Invalid FEN/],
  ])('refuses %s', (_, fen, message) => {
    const problem = positionProblem(fen);
    expect(problem).toMatch(/^Invalid FEN/);
    expect(problem).toMatch(message);
  });
});

describe('every endpoint applies the same check', () => {
  let svc: TestService;
  let token: string;
  let threadId: string;

  beforeAll(async () => {
    svc = await startService();
    const quick = { depth: 8, movetimeMs: 50, multiPv: 2 };
    configureAnalysis(svc.app.context, { engine: { size: 1 }, quick, deep: quick });
    token = await svc.signUp();
    const session = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START_FEN } });
    threadId = (await svc.call('POST', `/coaching-sessions/${session.body.id}/conversations`, { token })).body.conversation_id;
  });
  afterAll(() => svc.close());

  const CASTLING_WITHOUT_ROOKS = '4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1';
  const OPPONENT_IN_CHECK = '4k3/8/8/8/8/8/8/4RK2 w - - 0 1';
  const TWO_KNIGHTS_CHECK = '8/8/8/2n3n1/4K3/8/8/k7 w - - 0 1';
  const inPgn = (fen: string) => `[SetUp "1"]\n[FEN "${fen}"]\n\n1. Kf2 *`;

  type Ask = (fen: string) => Promise<{ status: number; detail: string }>;
  const post = (path: string, body: (fen: string) => object): Ask => async (fen) => {
    const res = await svc.call('POST', path, { token, body: body(fen) });
    return { status: res.status, detail: res.body?.detail };
  };
  const validated = (body: (fen: string) => object): Ask => async (fen) => {
    const res = await svc.call('POST', '/coaching-sessions/validate', { token, body: body(fen) });
    return { status: res.body.valid ? 200 : 400, detail: res.body.error };
  };
  const chat: Ask = async (fen) => {
    const res = await readStream(`${svc.base}/chat/message`, { method: 'POST', token, body: { session_id: threadId, message: 'Plan?', fen } });
    return { status: res.status, detail: JSON.parse(res.text).detail };
  };

  const endpoints: [string, Ask, RegExp][] = [
    ['validation of a FEN', validated((fen) => ({ fen })), /^Invalid FEN/],
    ['validation of a PGN', validated((fen) => ({ pgn: inPgn(fen) })), /^Invalid PGN: the FEN header is not a legal position/],
    ['import of a FEN', post('/games/import', (fen) => ({ fen })), /^Invalid FEN/],
    ['import of a PGN', post('/games/import', (fen) => ({ pgn: inPgn(fen) })), /^Invalid PGN: the FEN header/],
    ['session creation', post('/coaching-sessions', (fen) => ({ root_fen: fen })), /^Invalid FEN/],
    ['session creation from a PGN', post('/coaching-sessions', (fen) => ({ root_fen: START_FEN, root_pgn: inPgn(fen) })), /^Invalid PGN: the FEN header/],
    ['position analysis', post('/analysis/start', (fen) => ({ fen })), /^Invalid FEN/],
    ['game analysis', post('/game-analysis/start', (fen) => ({ pgn: inPgn(fen) })), /^Invalid PGN: the FEN header/],
    ['a question to the coach', chat, /^Invalid FEN/],
  ];

  it.each(endpoints)('%s refuses illegal positions with a 400 and the reason', async (_, ask, prefix) => {
    const refused = [[CASTLING_WITHOUT_ROOKS, /castle kingside/], [OPPONENT_IN_CHECK, /not to move is in check/], [TWO_KNIGHTS_CHECK, /two knights/]] as const;
    for (const [fen, reason] of refused) {
      const answer = await ask(fen);
      expect(answer.status).toBe(400);
      expect(answer.detail).toMatch(prefix);
      expect(answer.detail).toMatch(reason);
    }
  });

  it('leaves the engine alone: a legal position is analysed right after the refusals', async () => {
    for (let i = 0; i < 3; i++) expect((await svc.call('POST', '/analysis/start', { token, body: { fen: CASTLING_WITHOUT_ROOKS } })).status).toBe(400);
    const start = await svc.call('POST', '/analysis/start', { token, body: { fen: '4k3/8/8/8/8/8/3P4/4K3 w - - 0 1' } });
    expect(start.status).toBe(200);
    const res = await readStream(`${svc.base}/analysis/jobs/${start.body.job_id}/events`, { token });
    expect(res.events.map((e) => e.type)).toContain('p_deep_done');
    expect(res.events.map((e) => e.type)).not.toContain('error');
  });
});
