import { Chess } from 'chess.js';
import { describe, expect, it } from 'vitest';
import type { StockfishLine } from '../../frontend/src/api/wire/analysis.js';
import { staticExchange } from '../src/analysis/exchange.js';
import { positionFeatures } from '../src/analysis/features.js';
import { loadFen, START_FEN } from '../src/analysis/position.js';

const line = (rank: number, move_uci: string, score_cp: number): StockfishLine =>
  ({ rank, move_uci, move_san: '', score_cp, score_mate: null, pv: [move_uci] });

describe('tactical motifs', () => {
  it.each([
    // The undefended rook is also simply attacked, so it counts as free as well.
    ['a knight already forking king and rook', 'r3k3/2N5/8/8/8/8/8/4K3 b - - 0 1', ['forks_white', 'free_pieces_white']],
    ['a knight move that forks king and rook', 'r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1', ['forks_white']],
    ['a defended pawn forking two pieces', '4k3/3r4/2n1b3/3P4/4P3/8/8/4K3 b - - 0 1', ['forks_white', 'free_pieces_white']],
    ['a rook pinned to its king', '4k3/4r3/8/8/8/8/8/4RK2 b - - 0 1', ['pins_white']],
    ['a defended knight pinned to its queen', '4k3/8/8/3q4/3n4/8/8/3RK3 w - - 0 1', ['pins_white']],
    ['an undefended queen', '4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1', ['free_pieces_white']],
    ['a knight defended only by a queen that a pawn attacks', '4k3/8/3q4/4n3/3P4/4K3/8/8 w - - 0 1', ['free_pieces_white']],
  ] as const)('%s', (_, fen, flag) => {
    const m = positionFeatures(fen).tactical_motifs;
    const set = Object.entries(m).filter(([k, v]) => k !== 'details' && v === true).map(([k]) => k);
    expect(set).toEqual(flag);
  });

  it.each([
    ['a defended piece is not free', '4k3/8/4p3/3b4/8/8/8/3RK3 w - - 0 1'],
    ['a fork square the enemy controls is no fork', 'r2bk3/8/8/1N6/8/8/8/4K3 w - - 0 1'],
    ['a piece in front of a cheaper one is not pinned', '4k3/8/3pp3/4r3/8/8/8/4RK2 w - - 0 1'],
    ['a pawn in front of a defended piece worth the pinner is not pinned', 'r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3'],
    ['the start position', START_FEN],
  ])('%s', (_, fen) => {
    const m = positionFeatures(fen).tactical_motifs;
    expect(m.details.filter((d) => d.motif !== 'pin' || fen !== START_FEN)).toEqual([]);
    expect([m.forks_white, m.free_pieces_white, m.forks_black, m.free_pieces_black]).toEqual([false, false, false, false]);
  });

  it('ignores a fork move the engine does not rate', () => {
    const fen = 'r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1';
    expect(positionFeatures(fen, [line(1, 'b5c7', 600)]).tactical_motifs.forks_white).toBe(true);
    expect(positionFeatures(fen, [line(1, 'e1d2', 600), line(2, 'b5c7', 100)]).tactical_motifs.forks_white).toBe(false);
  });

  it('names the forking move and its targets', () => {
    const [fork] = positionFeatures('r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1').tactical_motifs.details;
    expect(fork).toEqual({ motif: 'fork', side: 'white', square: 'c7', targets: ['a8', 'e8'], move_san: 'Nc7+' });
  });
});

describe('static exchange', () => {
  it.each([
    ['undefended rook taken by a pawn', '4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1', 'd5', 500],
    ['pawn defended by pawn, taken by a knight', '4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1', 'd5', 0],
    ['rook takes a defended knight, x-ray rook behind', '3rk3/8/8/3n4/8/8/3R4/3RK3 w - - 0 1', 'd5', 320],
    ['the king may not take a defended piece', '4k3/8/8/8/2b5/3n4/4K3/8 w - - 0 1', 'd3', 0],
  ])('%s', (_, fen, square, gain) => {
    expect(staticExchange(new Chess(fen), square as never, 'w')).toBe(gain);
  });
});

describe('position features', () => {
  it('reads material, passed pawns, kings and phase', () => {
    const f = positionFeatures('6k1/5ppp/8/3P4/8/8/p4PPP/5NK1 w - - 0 30');
    expect(f.material_balance_cp).toBe(320);
    expect(f.pawn_white.passed).toEqual(['d5']);
    expect(f.pawn_black.passed).toEqual(['a2']);
    expect(f.pawn_white.isolated).toEqual(['d5']);
    expect(f.king_white).toEqual({ square: 'g1', king_exposure_score: 0, castled: true });
    expect(f.king_black.castled).toBe(true);
    expect(f.game_phase).toBe('late_endgame');
    expect(f.viable_moves_count).toBeNull();
  });

  it('does not call a pawn passed when an enemy pawn on a next file is ahead of it', () => {
    expect(positionFeatures('4k3/2p5/8/3P4/8/8/8/4K3 w - - 0 1').pawn_white.passed).toEqual([]);
  });

  it('scores an open king under attack as exposed', () => {
    const f = positionFeatures('r1b1k2r/ppp2ppp/8/8/8/4q3/PP4PP/R3K2R w KQkq - 0 20');
    expect(f.king_white.king_exposure_score).toBeGreaterThan(3);
    expect(f.king_black.king_exposure_score).toBeLessThanOrEqual(1);
    expect(f.king_white.castled).toBe(false);
  });

  it.each([
    [START_FEN, 'opening'],
    ['r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 15', 'middlegame'],
    ['3rk3/pp3ppp/8/8/8/8/PP3PPP/3RK2R w - - 0 30', 'endgame'],
    ['4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 40', 'late_endgame'],
  ])('phase of %s is %s', (fen, phase) => {
    expect(positionFeatures(fen).game_phase).toBe(phase);
  });

  it('counts the moves within a reasonable loss of the best', () => {
    const lines = [line(1, 'e2e4', 40), line(2, 'd2d4', 35), line(3, 'g1f3', 20), line(4, 'a2a3', -150)];
    expect(positionFeatures(START_FEN, lines).viable_moves_count).toBe(3);
    // Black to move: scores are from White's side, so lower is better for Black.
    const black = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
    expect(positionFeatures(black, [line(1, 'c7c5', 30), line(2, 'a7a6', 200)]).viable_moves_count).toBe(1);
  });

  it.each([
    ['', /required/],
    ['not a fen', /Invalid FEN/],
    ['8/8/8/8/8/8/8/8 w - - 0 1', /king/],
    ['4k3/8/8/8/8/8/8/4RK2 w - - 0 1', /not to move is in check/],
  ])('rejects %j', (fen, message) => {
    expect(() => loadFen(fen)).toThrow(message);
  });
});
