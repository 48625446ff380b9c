// The coach's answer, composed from the engine's analysis and the position's features: the
// evaluation in words, the best line and an alternative as playable sequences, what stands out
// on the board, and follow-up questions. Markdown with the answer tags the client renders.
import type {
  PositionFeatures, SequenceRegistryEntry, StockfishLine, StockfishResult,
} from '../../../frontend/src/api/wire/analysis.js';
import { uciLineToSan } from '../analysis/position.js';
import type { TreePoint } from './move-tree.js';

export interface AskedMove {
  san: string;
  uci: string;
  /** The engine's view of the position after the move, when the move is not among its lines. */
  after: StockfishResult | null;
}

export interface CoachInput {
  fen: string;
  analysis: StockfishResult;
  features: PositionFeatures;
  /** Where the position sits in the client's move tree, when it was found there. */
  point: TreePoint | null;
  /** The move that led here and the point before it. */
  previous: { san: string; point: TreePoint; analysis: StockfishResult | null } | null;
  asked: AskedMove | null;
}

export interface CoachAnswer {
  text: string;
  sequenceRegistry: Record<string, SequenceRegistryEntry>;
  positionLibrary: Record<string, { node_id: number; move_index: number }>;
}

const side = (white: boolean) => (white ? 'White' : 'Black');

export function formatScore(cp: number | null, mate: number | null): string {
  if (mate !== null) return `#${mate}`;
  if (cp === null) return '—';
  return `${cp >= 0 ? '+' : ''}${(cp / 100).toFixed(1)}`;
}

const lineScore = (l: { score_cp: number | null; score_mate: number | null }) => formatScore(l.score_cp, l.score_mate);

function evaluationSentence(a: StockfishResult): string {
  if (a.score_mate !== null) return `**${side(a.score_mate > 0)} has a forced mate in ${Math.abs(a.score_mate)}.**`;
  if (a.lines.length === 0) return a.qualitative === 'equal' ? '**The game is over: no legal moves, and it is a draw.**' : '**The game is over: checkmate.**';
  const [kind, who] = a.qualitative.split('_');
  const words: Record<string, string> = {
    decisive: 'is winning decisively', winning: 'has a winning advantage', better: 'is clearly better', slight: 'is slightly better',
  };
  const score = `(${lineScore(a.lines[0])} at depth ${a.depth})`;
  return kind === 'equal' ? `**The position is balanced** ${score}.` : `**${side(who === 'white')} ${words[kind]}** ${score}.`;
}

/** "12. Nf3 Nc6 13. Bb5" from a FEN and UCI moves. */
export function movesText(fen: string, uci: string[], max = 8): string {
  const sans = uciLineToSan(fen, uci.slice(0, max));
  const [, turn, , , , full] = fen.split(' ');
  let number = Number(full) || 1;
  let white = turn === 'w';
  return sans.map((san, i) => {
    const text = white ? `${number}. ${san}` : i === 0 ? `${number}... ${san}` : san;
    if (!white) number++;
    white = !white;
    return text;
  }).join(' ');
}

const cleanAttr = (text: string) => text.replace(/["<>]/g, '');

type Registry = CoachAnswer['sequenceRegistry'];

/** Records a sequence in the registry and returns its tag; both carry the same encoded lines. */
function sequence(registry: Registry, id: string, input: CoachInput, lines: object[]): string {
  const linesJson = encodeURIComponent(JSON.stringify(lines));
  registry[id] = { linesJson, startFen: input.fen, startNodeId: input.point?.nodeId ?? null, startMoveIndex: input.point?.moveIndex ?? null };
  return `<sequence id="${id}" startFen="${input.fen}" linesJson="${linesJson}"/>`;
}

function engineLine(l: StockfishLine, lineType: string, label: string, isDefault: boolean): object {
  return {
    line_type: lineType,
    moves_uci: l.pv.slice(0, 10),
    label: cleanAttr(label),
    annotations: [`${l.move_san}: ${lineScore(l)}`],
    is_default: isDefault,
  };
}

function askedSection(input: CoachInput, white: boolean, registry: Registry): string[] {
  const { asked, analysis, fen } = input;
  const best = analysis.lines[0];
  if (!asked || !best) return [];
  const listed = analysis.lines.find((l) => l.move_uci === asked.uci);
  const afterBest = asked.after?.lines[0];
  const score = listed ? { score_cp: listed.score_cp, score_mate: listed.score_mate }
    : asked.after ? { score_cp: asked.after.score_cp, score_mate: asked.after.score_mate } : null;
  const out = [`### About ${asked.san}`];
  if (listed?.rank === 1) out.push(`**${asked.san}** is the engine's first choice here (${lineScore(listed)}).`);
  else if (listed) out.push(`**${asked.san}** is the engine's choice number ${listed.rank} (${lineScore(listed)}), against ${lineScore(best)} for ${best.move_san}.`);
  else if (score) out.push(`**${asked.san}** is not among the engine's top moves: after it the evaluation is ${lineScore(score)}, against ${lineScore(best)} for ${best.move_san}.`);
  const pv = listed?.pv ?? (afterBest ? [asked.uci, ...afterBest.pv] : [asked.uci]);
  if (pv.length > 1) out.push(`A likely continuation: ${movesText(fen, pv)}.`);
  const lossCp = score && best && score.score_cp !== null && best.score_cp !== null ? (white ? 1 : -1) * (best.score_cp - score.score_cp) : null;
  if (lossCp !== null && lossCp >= 150) out.push(`That costs about ${(lossCp / 100).toFixed(1)} pawns compared with ${best.move_san}.`);
  // The engine's own first choice is shown with the best continuation below.
  if (listed?.rank !== 1) {
    out.push(sequence(registry, 'asked', input, [{ line_type: 'user_asked', moves_uci: pv.slice(0, 10), label: cleanAttr(asked.san), is_default: true }]));
  }
  return out;
}

function featureNotes(f: PositionFeatures, whiteToMove: boolean): string[] {
  const notes: string[] = [];
  const m = f.material_balance_cp;
  if (Math.abs(m) >= 100) notes.push(`${side(m > 0)} is ahead in material by about ${(Math.abs(m) / 100).toFixed(1)} pawns.`);
  else notes.push('Material is level.');
  for (const d of f.tactical_motifs.details.slice(0, 4)) {
    const who = d.side === 'white' ? 'White' : 'Black';
    if (d.motif === 'fork') {
      notes.push(d.move_san
        ? `${who} can fork with **${d.move_san}**, hitting ${d.targets.join(' and ')}.`
        : `The piece on ${d.square} forks ${d.targets.join(' and ')}.`);
    } else if (d.motif === 'pin') notes.push(`${who}'s piece on ${d.square} pins ${d.targets[0]} against ${d.targets[1]}.`);
    else notes.push(`${who} can win material on ${d.square}: it is not defended well enough.`);
  }
  for (const [color, pawns] of [['White', f.pawn_white], ['Black', f.pawn_black]] as const) {
    if (pawns.passed.length) notes.push(`${color} has a passed pawn on ${pawns.passed.join(', ')}.`);
  }
  const kw = f.king_white.king_exposure_score;
  const kb = f.king_black.king_exposure_score;
  if (kw > 3) notes.push(`White's king on ${f.king_white.square} is exposed (exposure ${kw}).`);
  if (kb > 3) notes.push(`Black's king on ${f.king_black.square} is exposed (exposure ${kb}).`);
  if (f.viable_moves_count === 1) notes.push(`Only one move keeps ${side(whiteToMove)}'s position together — a critical moment.`);
  else if (f.viable_moves_count !== null && f.viable_moves_count >= 3) notes.push(`${side(whiteToMove)} has several reasonable moves (${f.viable_moves_count} of the engine's top choices are close).`);
  const phase: Record<string, string> = { opening: 'the opening', middlegame: 'the middlegame', endgame: 'an endgame', late_endgame: 'a late endgame' };
  notes.push(`The game is in ${phase[f.game_phase]}.`);
  return notes;
}

function followups(input: CoachInput, whiteToMove: boolean): string[] {
  const best = input.analysis.lines[0];
  const qs: string[] = [];
  if (best) qs.push(`What is the idea behind ${best.move_san}?`);
  const second = input.analysis.lines[1];
  if (best && second) qs.push(`Why is ${best.move_san} better than ${second.move_san}?`);
  qs.push(`What should ${side(!whiteToMove)} be careful about here?`);
  qs.push(`What is a good plan for ${side(whiteToMove)}?`);
  return qs.map(cleanAttr).map((q) => q.replace(/\|/g, ' ')).slice(0, 3);
}

export function composeAnswer(input: CoachInput): CoachAnswer {
  const { analysis, features, fen, point, previous } = input;
  const whiteToMove = fen.split(' ')[1] === 'w';
  const registry: Registry = {};
  const library: CoachAnswer['positionLibrary'] = {};
  const parts: string[] = [evaluationSentence(analysis)];

  if (previous) {
    library.before = { node_id: previous.point.nodeId, move_index: previous.point.moveIndex };
    const change = previous.analysis?.lines[0]
      ? ` The evaluation went from ${lineScore(previous.analysis.lines[0])} to ${analysis.lines[0] ? lineScore(analysis.lines[0]) : 'the end of the game'} with that move.`
      : '';
    parts.push(`The last move was **${previous.san}** (from <boardpos id="before" ref="before">the position before it</boardpos>).${change}`);
  }

  parts.push(...askedSection(input, whiteToMove, registry));

  const [best, alt] = analysis.lines;
  if (best) {
    parts.push('### Best continuation');
    const bestText = `The engine's top move for ${side(whiteToMove)} is **${best.move_san}** (${lineScore(best)}): ${movesText(fen, best.pv)}.`;
    const altText = alt ? ` The main alternative is **${alt.move_san}** (${lineScore(alt)}): ${movesText(fen, alt.pv)}.` : '';
    parts.push(bestText + altText);
    const lines = [engineLine(best, 'best_engine', `Best: ${best.move_san}`, true)];
    if (alt) lines.push(engineLine(alt, 'alt_engine', `Alternative: ${alt.move_san}`, false));
    parts.push(sequence(registry, 'main', input, lines));
  }

  if (point) {
    library.here = { node_id: point.nodeId, move_index: point.moveIndex };
    parts.push('### What stands out in <boardpos id="here" ref="here">this position</boardpos>');
  } else parts.push('### What stands out');
  parts.push(featureNotes(features, whiteToMove).map((n) => `- ${n}`).join('\n'));

  parts.push(`<followup id="more" fen="${fen}" questions="${followups(input, whiteToMove).join('|')}"/>`);
  parts.push(`_Composed on this computer from Stockfish's analysis at depth ${analysis.depth} and a check of the board's features — no language model was used, so ask about moves and plans rather than for general advice._`);
  return { text: parts.join('\n\n'), sequenceRegistry: registry, positionLibrary: library };
}
