// Whole-game analysis: an evaluation of every position of the main line, then the pure
// report built from them (move quality, accuracy, phases, opening) and the key positions.
import { Chess } from 'chess.js';
import type {
  AnnotatedMove, GameAnalysisResult, GamePhase, KeyPosition,
} from '../../../frontend/src/api/wire/analysis.js';
import type { EnginePool } from '../engine/pool.js';
import { gamePhase } from './features.js';
import type { ParsedGame } from './game.js';
import { identifyOpening } from './openings.js';
import { PositionError, START_FEN, uciLineToSan } from './position.js';
import { mapInSlices } from '../util/slices.js';
import {
  cappedCp, classifyMove, gameAccuracy, moveAccuracy, winningChances, winPercent, type Eval,
} from './win-model.js';

/** A position's evaluation from White's side, with the engine's best move and the runner-up's score. */
export interface PositionEval {
  eval: Eval;
  bestUci: string | null;
  second: Eval | null;
}

export interface GameEvalBudget {
  depth: number;
  movetimeMs: number;
}

/** Evaluations of the start position and of the position after every move, in order. */
export async function evaluateGame(pool: EnginePool, game: ParsedGame, budget: GameEvalBudget, owner = ''): Promise<PositionEval[]> {
  if (game.moves.length === 0) throw new PositionError('The game has no moves to analyse');
  const fens = [game.startFen, ...game.moves.map((m) => m.fenAfter)];
  // Finished positions need no engine; looking at each board is cut into slices.
  const finished = await mapInSlices(fens, (fen): PositionEval | null => {
    const chess = new Chess(fen);
    // A mate on the board counts as a mate for the winner.
    if (chess.isCheckmate()) return { eval: { cp: null, mate: chess.turn() === 'w' ? -1 : 1 }, bestUci: null, second: null };
    if (chess.isDraw()) return { eval: { cp: 0, mate: null }, bestUci: null, second: null };
    return null;
  });
  // One failed search fails the game: the searches still waiting for an engine are called off.
  const giveUp = new AbortController();
  return Promise.all(fens.map(async (fen, i): Promise<PositionEval> => {
    const done = finished[i];
    if (done) return done;
    const white = fen.split(' ')[1] === 'w';
    const out = await pool.search(fen, { ...budget, multiPv: 2 }, 'background', owner, giveUp.signal).catch((err: unknown) => {
      giveUp.abort();
      throw err;
    });
    const sign = white ? 1 : -1;
    const toWhite = (l: (typeof out.lines)[number]): Eval => ({
      cp: l.scoreCp === null ? null : sign * l.scoreCp,
      mate: l.scoreMate === null ? null : sign * l.scoreMate,
    });
    const [first, second] = out.lines;
    if (!first) return { eval: { cp: 0, mate: null }, bestUci: null, second: null };
    return { eval: toWhite(first), bestUci: first.pv[0], second: second ? toWhite(second) : null };
  }));
}

/** Centipawns for the wire: a mate counts as ±1000, as in the winning-chances model. */
const wireCp = (e: Eval) => (e.mate !== null ? cappedCp(e) : e.cp);

const PHASE_ORDER: GamePhase[] = ['opening', 'middlegame', 'endgame', 'late_endgame'];

/** The report of a game from its evaluations, built in slices (a long game takes a while). */
export async function buildGameAnalysis(game: ParsedGame, evals: PositionEval[]): Promise<GameAnalysisResult> {
  const counts = { blunder: [0, 0], mistake: [0, 0], inaccuracy: [0, 0] };
  let phaseIndex = 0;
  const transitions: GameAnalysisResult['phase_transitions'] = [];
  const annotated: AnnotatedMove[] = await mapInSlices(game.moves, (m, i): AnnotatedMove => {
    const before = evals[i].eval;
    const after = evals[i + 1].eval;
    const quality = classifyMove(before, after, m.white, m.uci === evals[i].bestUci);
    if (quality === 'blunder' || quality === 'mistake' || quality === 'inaccuracy') counts[quality][m.white ? 0 : 1]++;
    // Phases only move forward: trading back into a "middlegame" count is still an endgame.
    const phase = PHASE_ORDER.indexOf(gamePhase(new Chess(m.fenBefore)));
    if (phase > phaseIndex) {
      phaseIndex = phase;
      if (i > 0) transitions.push({ half_move: i + 1, phase: PHASE_ORDER[phase] });
    }
    const sign = m.white ? 1 : -1;
    const winBefore = 50 + sign * (winPercent(before) - 50);
    const winAfter = 50 + sign * (winPercent(after) - 50);
    const best = evals[i].bestUci;
    return {
      // Counted from the game's first move, so it is also the move's place in the main line.
      half_move: i + 1,
      move_san: m.san,
      move_uci: m.uci,
      fen_before: m.fenBefore,
      eval_before_cp: wireCp(before),
      eval_after_cp: wireCp(after),
      mate_before: before.mate,
      mate_after: after.mate,
      best_move_san: best ? uciLineToSan(m.fenBefore, [best])[0] ?? null : null,
      move_quality: quality,
      accuracy: Math.round(moveAccuracy(winBefore, winAfter) * 10) / 10,
      phase: PHASE_ORDER[phaseIndex],
    };
  });
  const accuracy = gameAccuracy(evals.map((e) => e.eval), game.moves[0]?.white ?? true);
  const round = (x: number | null) => (x === null ? null : Math.round(x * 10) / 10);
  const opening = game.startFen.split(' ')[0] === START_FEN.split(' ')[0]
    ? identifyOpening(game.moves.map((m) => m.san)) : null;
  return {
    pgn_headers: game.headers,
    result: game.result,
    ...(opening ? { opening_name: opening.name, eco_code: opening.eco } : {}),
    error_summary: {
      blunders_white: counts.blunder[0],
      blunders_black: counts.blunder[1],
      mistakes_white: counts.mistake[0],
      mistakes_black: counts.mistake[1],
      inaccuracies_white: counts.inaccuracy[0],
      inaccuracies_black: counts.inaccuracy[1],
      accuracy_score_white: round(accuracy.white),
      accuracy_score_black: round(accuracy.black),
    },
    annotated_moves: annotated,
    phase_transitions: transitions,
  };
}

/** A position is sharp when only the best move keeps this much more winning chance than the next. */
const SHARP_GAP = 0.2;
const MAX_ERRORS = 6;
const MAX_SHARP = 4;

const pawns = (cp: number) => `${(cp / 100).toFixed(1)} pawns`;

/** The critical moments: the worst errors and the positions where only one move held. */
export function findKeyPositions(analysis: GameAnalysisResult, evals: PositionEval[]): KeyPosition[] {
  const byMove = new Map<number, KeyPosition>();
  const mover = (m: AnnotatedMove) => m.fen_before.split(' ')[1] === 'w';
  const loss = (m: AnnotatedMove, i: number) => {
    const sign = mover(m) ? 1 : -1;
    return sign * (winningChances(evals[i].eval) - winningChances(evals[i + 1].eval));
  };
  const errors = analysis.annotated_moves
    .map((m, i) => ({ m, loss: loss(m, i) }))
    .filter(({ m }) => m.move_quality === 'blunder' || m.move_quality === 'mistake')
    .sort((a, b) => b.loss - a.loss)
    .slice(0, MAX_ERRORS);
  for (const { m } of errors) {
    const sign = mover(m) ? 1 : -1;
    const drop = sign * ((m.eval_before_cp ?? 0) - (m.eval_after_cp ?? 0));
    const better = m.best_move_san && m.best_move_san !== m.move_san ? ` ${m.best_move_san} was better.` : '';
    const word = m.move_quality === 'blunder' ? 'Blunder' : 'Mistake';
    byMove.set(m.half_move, {
      half_move: m.half_move,
      move_san: m.move_san,
      fen_before: m.fen_before,
      axes: ['error'],
      key_reason: drop > 0
        ? `${word}: ${m.move_san} gave away ${pawns(drop)} (\u2212${Math.round(drop)} cp).${better}`
        : `${word}: ${m.move_san} let a winning chance slip.${better}`,
    });
  }
  const sharp = analysis.annotated_moves
    .map((m, i) => {
      const { eval: best, second } = evals[i];
      if (!second) return null;
      const sign = mover(m) ? 1 : -1;
      const wcBest = sign * winningChances(best);
      const gap = wcBest - sign * winningChances(second);
      // Already decided positions are not critical, however narrow the choice.
      return gap >= SHARP_GAP && Math.abs(wcBest) < 0.8 ? { m, gap } : null;
    })
    .filter((x): x is { m: AnnotatedMove; gap: number } => x !== null)
    .sort((a, b) => b.gap - a.gap)
    .slice(0, MAX_SHARP);
  for (const { m } of sharp) {
    const found = m.best_move_san === m.move_san;
    const reason = found
      ? `Only one good move: ${m.move_san} was found; the alternatives lost ground.`
      : `Only one good move here: ${m.best_move_san ?? 'the engine move'}; the others lost ground.`;
    const existing = byMove.get(m.half_move);
    if (existing) {
      existing.axes.push('sharpness');
      existing.key_reason = `${existing.key_reason} ${reason}`;
    } else {
      byMove.set(m.half_move, { half_move: m.half_move, move_san: m.move_san, fen_before: m.fen_before, axes: ['sharpness'], key_reason: reason });
    }
  }
  return [...byMove.values()].sort((a, b) => a.half_move - b.half_move);
}
