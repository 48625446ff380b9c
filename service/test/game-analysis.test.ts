import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildGameAnalysis, evaluateGame, findKeyPositions, type PositionEval } from '../src/analysis/game-analysis.js';
import { parseGame, type ParsedGame } from '../src/analysis/game.js';
import { identifyOpening } from '../src/analysis/openings.js';
import { classifyMove, gameAccuracy, moveAccuracy, winningChances, type Eval } from '../src/analysis/win-model.js';
import { EnginePool } from '../src/engine/pool.js';

const cp = (n: number): Eval => ({ cp: n, mate: null });
const mate = (n: number): Eval => ({ cp: null, mate: n });

describe('winning-chances model', () => {
  it.each([
    [cp(0), 0], [cp(1000), 0.9509], [cp(5000), 0.9509], [mate(3), 0.9509], [mate(-1), -0.9509], [cp(-300), -0.5020],
  ])('winning chances of %j', (e, wc) => {
    expect(winningChances(e)).toBeCloseTo(wc, 3);
  });

  it.each<[string, Eval, Eval, boolean, string, boolean?]>([
    ['small loss', cp(0), cp(-30), true, 'good'],
    ['the engine move', cp(20), cp(20), true, 'best', true],
    ['inaccuracy', cp(0), cp(-100), true, 'inaccuracy'],
    ['mistake', cp(0), cp(-150), true, 'mistake'],
    ['blunder', cp(0), cp(-300), true, 'blunder'],
    ['Black mistake (scores from White)', cp(0), cp(150), false, 'mistake'],
    ['loss inside a won position', cp(900), cp(600), true, 'inaccuracy'],
    ['allowing mate from equality', cp(50), mate(-3), true, 'blunder'],
    ['allowing mate when already lost', cp(-800), mate(-3), true, 'mistake'],
    ['allowing mate when long lost', cp(-1200), mate(-3), true, 'inaccuracy'],
    ['Black allowing mate', cp(-60), mate(2), false, 'blunder'],
    ['missing mate, still crushing', mate(2), cp(1200), true, 'inaccuracy'],
    ['missing mate, still winning', mate(2), cp(800), true, 'mistake'],
    ['missing mate, little left', mate(2), cp(200), true, 'blunder'],
    ['slower mate', mate(3), mate(5), true, 'good'],
  ])('%s', (_, before, after, white, quality, best = false) => {
    expect(classifyMove(before, after, white, best)).toBe(quality);
  });

  it('gives accuracy from the loss in win%', () => {
    expect(moveAccuracy(60, 60)).toBeCloseTo(100, 3);
    expect(moveAccuracy(60, 70)).toBeCloseTo(100, 3);
    expect(moveAccuracy(60, 40)).toBeCloseTo(40.02, 1);
    expect(moveAccuracy(100, 0)).toBe(0);
  });

  it('ranks the side that threw the game lower', () => {
    // White's third move drops from +20 to -400; every other move keeps the balance.
    const evals = [0, 20, 10, 30, 20, -400, -380, -390, -385, -395, -380].map(cp);
    const acc = gameAccuracy(evals);
    expect(acc.white!).toBeLessThan(acc.black!);
    expect(acc.black!).toBeGreaterThan(90);
    const flat = gameAccuracy(Array(12).fill(cp(15)));
    expect(flat.white).toBeCloseTo(100, 2);
    expect(flat.black).toBeCloseTo(100, 2);
  });
});

describe('game text and openings', () => {
  it('reads headers, moves and the result', async () => {
    const g = await parseGame('[White "Anna"]\n[Black "Ben"]\n[WhiteElo "1500"]\n[Date "????.??.??"]\n\n1. e4 (1. d4) e5 {fine} 2. Qh5 *');
    expect(g.headers).toEqual({ white: 'Anna', black: 'Ben', white_elo: '1500', result: '*' });
    expect(g.moves.map((m) => [m.san, m.uci, m.white])).toEqual([['e4', 'e2e4', true], ['e5', 'e7e5', false], ['Qh5', 'd1h5', true]]);
    expect(g.result).toBe('*');
  });

  it.each([['1. e4 e5 2. Ke3', /Invalid PGN/], ['', /required/], [42, /required/]])('rejects %j', async (pgn, msg) => {
    await expect(parseGame(pgn)).rejects.toThrow(msg);
  });

  it.each([
    ['e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6', 'C70', 'Ruy Lopez: Morphy Defense'],
    ['e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be3', 'B90', 'Sicilian Defense: Najdorf Variation'],
    ['d4 Nf6 c4 g6 Nc3 d5', 'D80', 'Grünfeld Defense'],
    ['e4 e5 Nf3 Nc6 Bc4 Nf6 Ng5 d5 exd5 Nxd5 Nxf7', 'C57', 'Italian Game: Two Knights Defense, Fried Liver Attack'],
  ])('%s is %s', (moves, eco, name) => {
    expect(identifyOpening(moves.split(' '))).toEqual({ eco, name });
  });

  it('knows no opening for an unusual first move', () => {
    expect(identifyOpening(['h4', 'e5'])).toBeNull();
  });
});

describe('game report from evaluations', () => {
  // 1. e4 e5 2. Nf3 Qh4?? 3. Nxh4: Black's queen sortie loses the queen.
  let game: ParsedGame;
  beforeAll(async () => {
    game = await parseGame('[White "W"]\n[Black "B"]\n\n1. e4 e5 2. Nf3 Qh4 3. Nxh4 *');
  });
  const pe = (e: Eval, bestUci: string | null = null, second: Eval | null = null): PositionEval => ({ eval: e, bestUci, second });
  const evals = [pe(cp(30), 'e2e4'), pe(cp(30), 'e7e5'), pe(cp(35), 'g1f3', cp(-250)), pe(cp(40), 'b8c6'),
    pe(cp(900), 'f3h4', cp(-50)), pe(cp(950))];

  it('classifies moves, counts errors and phases', async () => {
    const r = await buildGameAnalysis(game, evals);
    expect(r.annotated_moves.map((m) => [m.half_move, m.move_san, m.move_quality])).toEqual([
      [1, 'e4', 'best'], [2, 'e5', 'best'], [3, 'Nf3', 'best'], [4, 'Qh4', 'blunder'], [5, 'Nxh4', 'best'],
    ]);
    expect(r.annotated_moves[3]).toMatchObject({ eval_before_cp: 40, eval_after_cp: 900, best_move_san: 'Nc6', phase: 'opening' });
    expect(r.error_summary).toMatchObject({ blunders_black: 1, blunders_white: 0, mistakes_black: 0 });
    expect(r.error_summary.accuracy_score_black!).toBeLessThan(r.error_summary.accuracy_score_white!);
    expect(r).toMatchObject({ pgn_headers: { white: 'W', black: 'B' }, opening_name: "King's Knight Opening", eco_code: 'C40' });
  });

  it('marks the blunder and the only-move position as key positions', async () => {
    const r = await buildGameAnalysis(game, evals);
    const keys = findKeyPositions(r, evals);
    // After Qh4 only Nxh4 wins, but the game is decided by then: not a critical moment.
    expect(keys.map((k) => [k.half_move, k.axes])).toEqual([[3, ['sharpness']], [4, ['error']]]);
    expect(keys[0].key_reason).toBe('Only one good move: Nf3 was found; the alternatives lost ground.');
    expect(keys[1].key_reason).toBe('Blunder: Qh4 gave away 8.6 pawns (\u2212860 cp). Nc6 was better.');
  });
});

describe('game analysis with the engine', () => {
  const pool = new EnginePool({ size: 2 });
  afterAll(() => pool.close());

  it("finds the blunder of the Scholar's mate and the mate itself", async () => {
    const game = await parseGame('1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0');
    const evals = await evaluateGame(pool, game, { depth: 8, movetimeMs: 1000 });
    expect(evals.at(-1)!.eval).toEqual(mate(1));
    const r = await buildGameAnalysis(game, evals);
    expect(r.annotated_moves[5]).toMatchObject({ move_san: 'Nf6', move_quality: 'blunder', mate_after: 1 });
    expect(r.annotated_moves[6].move_quality).toBe('best');
    expect(r.error_summary.blunders_black).toBe(1);
    expect(r.result).toBe('1-0');
    expect(r.eco_code).toBe('C23');
    expect(findKeyPositions(r, evals).find((k) => k.half_move === 6)?.axes).toContain('error');
  });

  it('refuses a game without moves', async () => {
    await expect(evaluateGame(pool, await parseGame('[White "x"]\n\n*'), { depth: 2, movetimeMs: 100 })).rejects.toThrow(/no moves/);
  });
});
