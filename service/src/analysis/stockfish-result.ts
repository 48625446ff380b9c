// Turning a raw engine search into the StockfishResult the client shows.
import type { Qualitative, StockfishLine, StockfishResult } from '../../../frontend/src/api/wire/analysis.js';
import type { SearchOutput } from '../engine/pool.js';
import { loadFen, normalizeFen, playUci } from './position.js';
import type { Eval } from './win-model.js';

/** Advantage class of an evaluation from White's side. */
export function qualitative(e: Eval): Qualitative {
  if (e.mate !== null && e.mate !== 0) return e.mate > 0 ? 'decisive_white' : 'decisive_black';
  const cp = e.cp ?? 0;
  const side = cp > 0 ? 'white' : 'black';
  const a = Math.abs(cp);
  if (a >= 500) return `decisive_${side}`;
  if (a >= 250) return `winning_${side}`;
  if (a >= 100) return `better_${side}`;
  if (a >= 35) return `slight_${side}`;
  return 'equal';
}

export function toStockfishResult(fen: string, out: SearchOutput): StockfishResult {
  const chess = loadFen(fen);
  const sign = chess.turn() === 'w' ? 1 : -1;
  const lines: StockfishLine[] = [];
  for (const l of out.lines) {
    // A search stopped mid-iteration can report a move under two ranks (one from the iteration
    // before): the better rank is kept.
    if (lines.some((kept) => kept.move_uci === l.pv[0])) continue;
    const first = playUci(chess, l.pv[0]);
    if (!first) continue;
    lines.push({
      rank: lines.length + 1,
      move_uci: l.pv[0],
      move_san: first.san,
      score_cp: l.scoreCp === null ? null : sign * l.scoreCp,
      score_mate: l.scoreMate === null ? null : sign * l.scoreMate,
      pv: l.pv,
    });
  }
  let best: Eval;
  if (lines.length > 0) best = { cp: lines[0].score_cp, mate: lines[0].score_mate };
  else if (chess.isCheckmate()) best = { cp: null, mate: -sign }; // the side to move is mated
  else best = { cp: 0, mate: null }; // stalemate or another dead end
  return {
    // As asked: the client matches it against its own FEN.
    computed_for_fen: normalizeFen(fen),
    qualitative: qualitative(best),
    score_cp: best.cp,
    score_mate: lines.length > 0 ? best.mate : null,
    depth: out.depth,
    lines,
  };
}

/** A line's evaluation as an Eval. */
export const lineEval = (l: StockfishLine): Eval => ({ cp: l.score_cp, mate: l.score_mate });
