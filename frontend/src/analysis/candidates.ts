// The engine's candidate moves as rows: scores, bar widths and continuations in SAN.
import { Chess } from 'chess.js';
import type { AnnotatedMove, StockfishResult } from '../api/wire/analysis';
import { pgnMainLine } from '../board/boardPosition';
import { fenKey, rootFenFromPgn } from '../chess';

/**
 * Bar width in per cent of a score against the best line's score, both seen by the side to move
 * (positive: good for it). When even the best line loses, the bar shrinks as the loss grows, so
 * the best move keeps the full bar.
 */
export function candidateBarWidth(cp: number | null | undefined, mate: number | null | undefined, reference: number): number {
  if (mate !== null && mate !== undefined) return mate > 0 ? 100 : 5;
  if (cp === null || cp === undefined || !Number.isFinite(cp)) return 0;
  const finite = Number.isFinite(reference) ? reference : 1;
  if (finite <= -1) return cp >= 0 ? 100 : Math.min(100, Math.max(8, Math.round((finite / cp) * 100)));
  const r = Math.abs(finite) < 1 ? 1 : Math.abs(finite);
  return Math.min(100, Math.max(8, Math.round((cp / r) * 100)));
}

/** 1 when White is to move in `fen`, −1 when Black is: the engine's scores are White's. */
export const moverSign = (fen: string): 1 | -1 => (fen.trim().split(/\s+/)[1] === 'b' ? -1 : 1);

const seenByMover = (score: number | null | undefined, sign: 1 | -1) =>
  score === null || score === undefined ? score : score * sign;

const NO_SCORE = '—';

/** "#3", "+0.4", "-1.2"; a dash when there is no score. */
export function formatScore(cp: number | null | undefined, mate: number | null | undefined): string {
  if (mate !== null && mate !== undefined) return `#${mate}`;
  if (cp === null || cp === undefined || !Number.isFinite(cp)) return NO_SCORE;
  const pawns = (cp / 100).toFixed(1);
  return cp >= 0 ? `+${pawns}` : pawns;
}

function uciMove(uci: string): { from: string; to: string; promotion?: string } {
  return { from: uci.slice(0, 2), to: uci.slice(2, 4), ...(uci.length > 4 ? { promotion: uci.slice(4, 5) } : {}) };
}

/** A line of UCI moves from `fen` written with move numbers, e.g. "12... Nf6 13. Bg5". */
export function formatContinuation(fen: string, uciMoves: readonly string[]): string {
  let chess: Chess;
  try {
    chess = new Chess(fen);
  } catch {
    return '';
  }
  const fields = fen.trim().split(/\s+/);
  const parsed = Number.parseInt(fields[5] ?? '', 10);
  const startNumber = Number.isFinite(parsed) ? parsed : 1;
  const whiteStarts = fields[1] === 'w';
  const parts: string[] = [];
  for (const [i, uci] of uciMoves.entries()) {
    let san: string;
    try {
      san = chess.move(uciMove(uci)).san;
    } catch {
      break;
    }
    const number = startNumber + Math.floor((i + (whiteStarts ? 0 : 1)) / 2);
    const whiteMove = (i % 2 === 0) === whiteStarts;
    if (whiteMove) parts.push(`${number}. ${san}`);
    else if (i === 0) parts.push(`${number}... ${san}`);
    else parts.push(san);
  }
  return parts.join(' ');
}

export interface PlayedMove {
  san: string;
  uci: string;
}

/**
 * A game's main line, replayed only as far as asked so far: each position reached, with the move
 * played from it the first time it is reached. The first look at a game asks about its start,
 * which needs no replaying at all; later positions extend the replay from where it stopped.
 */
interface PlayedLine {
  readonly moves: readonly string[];
  readonly byPosition: Map<string, PlayedMove>;
  /** Null once the line cannot be replayed further. */
  replay: Chess | null;
  next: number;
}

/** Games looked at, kept while the same few are looked at. */
const playedLines = new Map<string, PlayedLine>();
const PLAYED_LINES_KEPT = 8;

function playedLineOf(pgn: string): PlayedLine {
  const known = playedLines.get(pgn);
  if (known) return known;
  let replay: Chess | null;
  try {
    replay = new Chess(rootFenFromPgn(pgn));
  } catch {
    replay = null;
  }
  const line: PlayedLine = { moves: pgnMainLine(pgn), byPosition: new Map(), replay, next: 0 };
  if (playedLines.size >= PLAYED_LINES_KEPT) playedLines.clear();
  playedLines.set(pgn, line);
  return line;
}

/** Plays the line's next move; false at its end. */
function extend(line: PlayedLine): boolean {
  const replay = line.replay;
  if (!replay || line.next >= line.moves.length) return false;
  const key = fenKey(replay.fen());
  try {
    const move = replay.move(line.moves[line.next]);
    if (!line.byPosition.has(key)) line.byPosition.set(key, { san: move.san, uci: move.from + move.to + (move.promotion ?? '') });
    line.next += 1;
    return true;
  } catch {
    // An unreadable game has no played move past the point where it cannot be read.
    line.replay = null;
    return false;
  }
}

/**
 * The move the game played from the position `fen`, if the game reaches it. Every new
 * evaluation asks again; the game is replayed once, and only as far as needed.
 */
export function findPlayedMove(pgn: string, fen: string): PlayedMove | null {
  const line = playedLineOf(pgn);
  const key = fenKey(fen);
  for (;;) {
    const known = line.byPosition.get(key);
    if (known) return known;
    if (!extend(line)) return null;
  }
}

export interface CandidateRow {
  san: string;
  uci: string | null;
  barWidth: number;
  /** The best line is coloured as such; the others and the played move in the info colour. */
  best: boolean;
  score: string;
  continuation: string;
  /** The move the game played here. */
  played: boolean;
  /** The extra row of a played move that is not among the candidates. */
  extra: boolean;
}

const MAX_CANDIDATES = 5;
const CONTINUATION_MOVES = 3;

function positionAfter(fen: string, uci: string): string | null {
  try {
    const chess = new Chess(fen);
    chess.move(uciMove(uci));
    return chess.fen();
  } catch {
    return null;
  }
}

/** Rows for the candidate lines of `result`, plus the game's move when the engine did not list it. */
export function candidateRows(
  result: StockfishResult,
  fen: string,
  pgn: string | null | undefined,
  annotatedMoves: readonly AnnotatedMove[] | undefined,
): CandidateRow[] {
  // One row per move: a move listed under two ranks keeps its better one.
  const lines = [...result.lines]
    .sort((a, b) => a.rank - b.rank)
    .filter((line, i, sorted) => sorted.findIndex((other) => other.move_uci === line.move_uci) === i)
    .slice(0, MAX_CANDIDATES);
  // Bars compare moves for the side to move; the scores stay as the engine gives them.
  const sign = moverSign(fen);
  const best = lines[0]?.score_cp;
  const reference = best === null || best === undefined ? 100 : best * sign;
  const barWidth = (cp: number | null | undefined, mate: number | null | undefined) =>
    candidateBarWidth(seenByMover(cp, sign), seenByMover(mate, sign), reference);
  const played = pgn ? findPlayedMove(pgn, fen) : null;
  const rows = lines.map((line): CandidateRow => {
    const after = positionAfter(fen, line.move_uci);
    return {
      san: line.move_san,
      uci: line.move_uci,
      barWidth: barWidth(line.score_cp, line.score_mate),
      best: line.rank === 1,
      score: formatScore(line.score_cp, line.score_mate),
      continuation: after ? formatContinuation(after, line.pv.slice(1, 1 + CONTINUATION_MOVES)) : '',
      played: played !== null && line.move_uci === played.uci,
      extra: false,
    };
  });
  if (played && !rows.some((row) => row.played)) {
    const key = fenKey(fen);
    const evaluation = annotatedMoves?.find((m) => fenKey(m.fen_before) === key)?.eval_after_cp ?? null;
    rows.push({
      san: played.san, uci: played.uci, barWidth: barWidth(evaluation, null), best: false,
      score: formatScore(evaluation, null), continuation: '', played: true, extra: true,
    });
  }
  return rows;
}
