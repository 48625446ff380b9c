import type { AnnotatedMove, PositionFeatures, StockfishResult } from '../api/wire/analysis';
import { candidateBarWidth, candidateRows, findPlayedMove, formatContinuation, formatScore } from './candidates';
import { areaPolygon, graphPoints, phaseLines, pointAtFraction } from './graphGeometry';
import { cleanKeyReason, describeKeyPosition, groupKeyPositions, keyMoveNumber } from './keyPositionText';
import { advantageFill, evalCaption, positionFactors, type Perspective } from './wording';
import { fenAfter } from '../test/trees';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

describe('evaluation wording', () => {
  it.each([
    ['decisive_white', 92], ['winning_white', 80], ['better_white', 65], ['slight_white', 57], ['equal', 50],
    ['slight_black', 43], ['better_black', 35], ['winning_black', 20], ['decisive_black', 8], ['bogus', 50],
  ])('advantageFill(%s) = %i', (q, fill) => expect(advantageFill(q)).toBe(fill));

  const result = (qualitative: string, mate: number | null = null) =>
    ({ qualitative, score_mate: mate, computed_for_fen: START, lines: [] }) as unknown as StockfishResult;
  it.each<[string, number | null, Perspective, string]>([
    ['slight_black', null, 'white', 'Opponent has a slight edge'],
    ['slight_black', null, 'black', 'You have a slight edge'],
    ['slight_black', null, null, 'Black has a slight edge'],
    ['decisive_white', null, 'white', 'You have a decisive advantage'],
    ['winning_white', null, 'black', 'Opponent has a winning advantage'],
    ['better_white', null, null, 'White has the advantage'],
    ['equal', null, 'white', 'Equal position'],
    ['unknown', null, null, 'Analyzing…'],
    ['winning_black', -3, 'black', 'Forced mate in 3'],
    ['winning_black', -3, 'white', 'Opponent has forced mate in 3'],
    ['winning_white', 2, 'white', 'Forced mate in 2'],
    ['winning_white', 2, null, 'White has forced mate in 2'],
    ['winning_black', -1, null, 'Black has forced mate in 1'],
  ])('%s, mate %s, perspective %s → %s', (q, mate, perspective, text) => {
    expect(evalCaption(result(q, mate), perspective)).toBe(text);
  });
  it('says "Analyzing…" without a result', () => expect(evalCaption(null, 'white')).toBe('Analyzing…'));
});

describe('positionFactors', () => {
  const base: PositionFeatures = {
    tactical_motifs: { forks_white: false, forks_black: false, pins_white: false, pins_black: false, free_pieces_white: false, free_pieces_black: false, details: [] },
    material_balance_cp: 0,
    pawn_white: { passed: [], isolated: [], doubled: [] },
    pawn_black: { passed: [], isolated: [], doubled: [] },
    king_white: { square: 'g1', king_exposure_score: 2, castled: false },
    king_black: { square: 'g8', king_exposure_score: 2, castled: false },
    game_phase: 'middlegame',
    viable_moves_count: 5,
  };
  const motifs = (m: Partial<PositionFeatures['tactical_motifs']>) => ({ tactical_motifs: { ...base.tactical_motifs, ...m } });
  const texts = (f: Partial<PositionFeatures>, p: Perspective = null) => positionFactors({ ...base, ...f } as PositionFeatures, p).map((x) => `${x.icon} ${x.text} (${x.tone})`);

  it.each<[string, Partial<PositionFeatures>, Perspective, string[]]>([
    ['nothing notable', {}, null, []],
    ['free piece wins over a fork', motifs({ free_pieces_black: true, forks_white: true }), null, ["⚡ There's a piece that can be taken for free (accent)"]],
    ['fork over pin', motifs({ forks_black: true, pins_white: true }), null, ['⚡ A fork opportunity is available (warning)']],
    ['material exactly 200', { material_balance_cp: 200 }, null, []],
    ['material 201', { material_balance_cp: 201 }, 'white', ['♙ You have a material advantage (success)']],
    ['material -201', { material_balance_cp: -201 }, 'white', ['♟ Opponent has a material advantage (error)']],
    ['passed pawns of both', { pawn_white: { ...base.pawn_white, passed: ['d5', 'a4'] }, pawn_black: { ...base.pawn_black, passed: ['h3'] } }, 'black',
      ['↑ Opponent has a passed pawn on d5 (success)', '↓ You have a passed pawn on h3 (error)']],
    ['white king under pressure beats black exposure', { king_white: { ...base.king_white, king_exposure_score: 4 }, king_black: { ...base.king_black, king_exposure_score: 5 } }, null,
      ["🔴 White's king is under pressure (error)"]],
    ['black king exposed', { king_black: { ...base.king_black, king_exposure_score: 4 } }, 'white', ["🛡 Opponent's king is exposed (success)"]],
    ['castled safely', { king_white: { square: 'g1', king_exposure_score: 1, castled: true } }, 'white', ['🛡 Your king is safely castled (muted)']],
    ['endgame', { game_phase: 'late_endgame' }, null, ['♟ Endgame — piece activity is key (muted)']],
    ['few moves', { viable_moves_count: 1 }, null, ['⚠ Very few good moves — this is a critical moment (warning)']],
    ['unknown viable count is not "few"', { viable_moves_count: null }, null, []],
    ['no phase line once two factors exist', { material_balance_cp: 900, pawn_white: { ...base.pawn_white, passed: ['b6'] }, game_phase: 'endgame' }, null,
      ['♙ White has a material advantage (success)', '↑ White has a passed pawn on b6 (success)']],
    ['cut to four', { ...motifs({ pins_black: true }), material_balance_cp: 300, pawn_white: { ...base.pawn_white, passed: ['c5'] }, pawn_black: { ...base.pawn_black, passed: ['f4'] }, king_black: { ...base.king_black, king_exposure_score: 9 } }, null,
      ['⚡ A pin opportunity is available (warning)', '♙ White has a material advantage (success)', '↑ White has a passed pawn on c5 (success)', '↓ Black has a passed pawn on f4 (error)']],
  ])('%s', (_name, features, perspective, expected) => expect(texts(features, perspective)).toEqual(expected));

  it('shows nothing without features and survives missing parts', () => {
    expect(positionFactors(null, null)).toEqual([]);
    expect(positionFactors({ game_phase: 'endgame' } as PositionFeatures, null)).toHaveLength(1);
  });
});

describe('candidate helpers', () => {
  it.each([
    [-40, null, 35, 8], [120, null, 0, 100], [50, null, 100, 50], [30, null, 0.5, 100], [null, null, 100, 0],
    [null, 3, 100, 100], [null, -2, 100, 5], [200, null, -100, 100], [10, null, 1000, 8],
    // Even the best line loses: the smaller loss keeps the longer bar.
    [-200, null, -200, 100], [-400, null, -200, 50], [-5000, null, -200, 8],
  ])('candidateBarWidth(%s, %s, %s) = %i', (cp, mate, ref, width) => expect(candidateBarWidth(cp, mate, ref)).toBe(width));

  it.each([
    [null, 2, '#2'], [null, -4, '#-4'], [0, null, '+0.0'], [-120, null, '-1.2'], [35, null, '+0.3'], [null, null, '—'], [Number.NaN, null, '—'],
  ])('formatScore(%s, %s) = %s', (cp, mate, text) => expect(formatScore(cp, mate)).toBe(text));

  it.each([
    ['White to move from the start', START, ['e2e4', 'e7e5', 'g1f3'], '1. e4 e5 2. Nf3'],
    ['Black first at move 12', 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 12', ['g8f6', 'f3e5', 'c6e5'], '12... Nf6 13. Nxe5 Nxe5'],
    ['stops at the first illegal move', START, ['e2e4', 'e2e4', 'g1f3'], '1. e4'],
    ['no move number in the FEN', 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -', ['d2d4'], '1. d4'],
    ['promotion', '8/4P1k1/8/8/8/8/8/K7 w - - 0 50', ['e7e8q'], '50. e8=Q'],
    ['an unreadable FEN', 'not a fen', ['e2e4'], ''],
  ])('formatContinuation: %s', (_n, fen, moves, text) => expect(formatContinuation(fen, moves)).toBe(text));

  it('findPlayedMove replays from the game start, its FEN header included', () => {
    const afterE4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
    expect(findPlayedMove('1. e4 e5 2. Nf3 *', afterE4.replace(/0 1$/, '7 9'))).toEqual({ san: 'e5', uci: 'e7e5' });
    expect(findPlayedMove('1. e4 e5 *', START)).toEqual({ san: 'e4', uci: 'e2e4' });
    const fenGame = '[SetUp "1"]\n[FEN "8/4P1k1/8/8/8/8/8/K7 w - - 0 50"]\n\n50. e8=Q *';
    expect(findPlayedMove(fenGame, '8/4P1k1/8/8/8/8/8/K7 w - - 0 50')).toEqual({ san: 'e8=Q', uci: 'e7e8q' });
    expect(findPlayedMove('1. e4 e5 *', '8/8/8/8/8/8/8/K6k w - - 0 1')).toBeNull();
    expect(findPlayedMove('1. e4 Zz9 *', START)).toBeNull();
  });

  it.each([
    ['the start first', '1. Nf3 Nf6 2. Ng1 Ng8 3. e4 *', true],
    ['a later position first', '1. Nf3 Nf6 2. Ng1 Ng8 3. e4 e5 *', false],
  ])('findPlayedMove gives the move played the first time a repeated position was reached, on every asking (%s)', (_order, repeated, startFirst) => {
    const afterE4 = fenAfter('Nf3', 'Nf6', 'Ng1', 'Ng8', 'e4');
    const askLater = () => expect(findPlayedMove(repeated, afterE4)).toEqual(startFirst ? null : { san: 'e5', uci: 'e7e5' });
    for (let asked = 0; asked < 2; asked++) {
      if (!startFirst) askLater();
      expect(findPlayedMove(repeated, START)).toEqual({ san: 'Nf3', uci: 'g1f3' });
      if (startFirst) askLater();
    }
  });

  it('candidateRows sorts, cuts to five, marks the played move or adds it with its evaluation', () => {
    const line = (rank: number, uci: string, san: string, cp: number) => ({ rank, move_uci: uci, move_san: san, score_cp: cp, score_mate: null, pv: [uci, 'e7e5'] });
    const result = {
      computed_for_fen: START, qualitative: 'equal', score_cp: 30, score_mate: null, depth: 10,
      lines: [line(2, 'd2d4', 'd4', 25), line(1, 'e2e4', 'e4', 35), line(3, 'g1f3', 'Nf3', 20), line(4, 'c2c4', 'c4', 15), line(5, 'b2b3', 'b3', 5), line(6, 'g2g3', 'g3', 0)],
    } as StockfishResult;
    const rows = candidateRows(result, START, '1. e4 e5 *', []);
    expect(rows.map((r) => [r.san, r.best, r.played, r.barWidth, r.score])).toEqual([
      ['e4', true, true, 100, '+0.3'], ['d4', false, false, 71, '+0.3'], ['Nf3', false, false, 57, '+0.2'], ['c4', false, false, 43, '+0.1'], ['b3', false, false, 14, '+0.1'],
    ]);
    expect(rows[0].continuation).toBe('1... e5');

    const moves = [{ half_move: 1, fen_before: START, eval_after_cp: -80 }] as AnnotatedMove[];
    const extra = candidateRows(result, START, '1. a3 e5 *', moves).at(-1)!;
    expect(extra).toMatchObject({ san: 'a3', extra: true, played: true, barWidth: 8, score: '-0.8', continuation: '' });
    expect(candidateRows(result, START, '1. a3 *', undefined).at(-1)).toMatchObject({ score: '—', barWidth: 0 });
  });

  // Scores are White's; bars are the side to move's, so the best move has the longest bar either way.
  const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  it.each<[string, string, [string, string, number | null, number | null][], [string, number, string][]]>([
    ['White to move, White better', START,
      [['e2e4', 'e4', 40, null], ['d2d4', 'd4', 20, null], ['a2a3', 'a3', -30, null]],
      [['e4', 100, '+0.4'], ['d4', 50, '+0.2'], ['a3', 8, '-0.3']]],
    ['Black to move, Black better', AFTER_E4,
      [['e7e5', 'e5', -390, null], ['d7d5', 'd5', -196, null], ['a7a6', 'a6', 120, null]],
      [['e5', 100, '-3.9'], ['d5', 50, '-2.0'], ['a6', 8, '+1.2']]],
    ['Black to move, White better', AFTER_E4,
      [['e7e5', 'e5', 30, null], ['d7d5', 'd5', 60, null], ['a7a6', 'a6', 300, null]],
      [['e5', 100, '+0.3'], ['d5', 50, '+0.6'], ['a6', 10, '+3.0']]],
    ['Black to move, Black mates', AFTER_E4,
      [['e7e5', 'e5', null, -2], ['d7d5', 'd5', -100, null], ['a7a6', 'a6', null, 3]],
      [['e5', 100, '#-2'], ['d5', 100, '-1.0'], ['a6', 5, '#3']]],
  ])('candidateRows bars: %s', (_name, fen, lines, expected) => {
    const result = {
      computed_for_fen: fen, qualitative: 'equal', score_cp: 0, score_mate: null, depth: 10,
      lines: lines.map(([uci, san, cp, mate], i) => ({ rank: i + 1, move_uci: uci, move_san: san, score_cp: cp, score_mate: mate, pv: [uci] })),
    } as StockfishResult;
    expect(candidateRows(result, fen, null, []).map((r) => [r.san, r.barWidth, r.score])).toEqual(expected);
  });

  it('candidateRows lists a move sent under two ranks once, at its better rank', () => {
    const line = (rank: number, uci: string, san: string, cp: number) => ({ rank, move_uci: uci, move_san: san, score_cp: cp, score_mate: null, pv: [uci] });
    const result = {
      computed_for_fen: START, qualitative: 'equal', score_cp: 30, score_mate: null, depth: 10,
      lines: [line(2, 'g1f3', 'Nf3', 28), line(1, 'g1f3', 'Nf3', 30), line(3, 'e2e4', 'e4', 20)],
    } as StockfishResult;
    expect(candidateRows(result, START, null, []).map((r) => [r.san, r.score, r.best])).toEqual([['Nf3', '+0.3', true], ['e4', '+0.2', false]]);
  });
});

describe('key position wording', () => {
  it.each([
    [['error'], 'A blunder that lost the queen', 'Critical mistake — the advantage shifted'],
    [['error'], 'A MISTAKE here', 'Inaccuracy — a better move was available'],
    [['error', 'sharpness'], 'blunder; only one move held', 'Critical mistake — the advantage shifted · One precise move existed here'],
    [['sharpness'], 'A narrow path', 'Very narrow choice — few good options'],
    [['sharpness'], 'Tense', 'Sharp position requiring precise play'],
    [[], 'Only good reply was Nf3', 'One precise move existed here'],
    [['sharpness'], 'a blunder', 'Sharp position requiring precise play'],
    [[], 'quiet', 'Requires careful play'],
  ])('describeKeyPosition(%j, %s)', (axes, reason, text) => expect(describeKeyPosition(axes, reason)).toBe(text));

  it.each([
    ['Bxf7 was a blunder (−250 cp) losing the bishop', 'Bxf7 was a blunder losing the bishop'],
    ['A mistake (losing 120 cp) here', 'A mistake here'],
    ['Dropped −90cp   and more', 'Dropped and more'],
    ['Kept (-250 cp) with a hyphen', 'Kept (-250 cp) with a hyphen'],
    ['  spaced   out  ', 'spaced out'],
  ])('cleanKeyReason(%s)', (reason, text) => expect(cleanKeyReason(reason)).toBe(text));

  it.each([[24, '12...'], [1, '1.'], [25, '13.']])('keyMoveNumber(%i) = %s', (h, label) => expect(keyMoveNumber(h)).toBe(label));

  it('groups by the phase of the move, unknown phases as middlegame, late endgame under "Endgame"', () => {
    const kp = (half_move: number) => ({ half_move, move_san: 'x', fen_before: START, axes: [], key_reason: '' });
    const moves = [
      { half_move: 3, phase: 'opening' }, { half_move: 30, phase: 'endgame' }, { half_move: 50, phase: 'late_endgame' },
    ] as AnnotatedMove[];
    const groups = groupKeyPositions([kp(50), kp(30), kp(12), kp(3)], moves);
    expect(groups.map((g) => [g.heading, g.entries.map((e) => e.keyPosition.half_move)])).toEqual([
      ['Opening', [3]], ['Middlegame', [12]], ['Endgame', [30]], ['Endgame', [50]],
    ]);
  });
});

describe('evaluation graph geometry', () => {
  const move = (half_move: number, eval_before_cp: number | null, move_quality = 'good') =>
    ({ half_move, eval_before_cp, move_quality }) as AnnotatedMove;

  it('places evaluated moves in order, clamped to ±600 cp, White up', () => {
    const points = graphPoints([move(3, -900), move(1, 0), move(2, null), move(4, 300), move(5, 1200)]);
    expect(points.map((p) => [p.halfMove, Math.round(p.x * 100) / 100, p.y])).toEqual([[1, 0, 30], [3, 33.33, 60], [4, 66.67, 15], [5, 100, 0]]);
    expect(areaPolygon(points.slice(0, 1))).toBe('0,30 0,30 100,30');
  });

  it('draws phase lines only strictly inside the graph', () => {
    const points = graphPoints([move(1, 0), move(2, 0), move(3, 0), move(4, 0), move(5, 0)]);
    expect(phaseLines(points, [{ half_move: 1 }, { half_move: 3 }, { half_move: 5 }, { half_move: 9 }])).toEqual([50]);
  });

  it.each([[0, 5, 0], [0.5, 5, 2], [0.62, 5, 2], [0.63, 5, 3], [1.4, 5, 4], [-0.2, 5, 0], [Number.NaN, 5, 0]])(
    'pointAtFraction(%s, %i) = %i', (f, n, i) => expect(pointAtFraction(f, n)).toBe(i),
  );
});
