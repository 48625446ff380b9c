// Winning chances, move classification and accuracy. The model and its constants are the
// ones Lichess publishes for its own game reports (winning chances from centipawns,
// "advice" thresholds, and its accuracy formula); they are used here as a model, the code is ours.

/** An evaluation from White's side: centipawns, or a mate distance (positive: White mates). */
export interface Eval {
  cp: number | null;
  mate: number | null;
}

export type MoveQuality = 'best' | 'good' | 'inaccuracy' | 'mistake' | 'blunder';

const CP_CAP = 1000;

/** Centipawns from White's side with mates counted as ±1000, clamped to ±1000. */
export function cappedCp(e: Eval): number {
  if (e.mate !== null) return e.mate > 0 ? CP_CAP : e.mate < 0 ? -CP_CAP : 0;
  return Math.max(-CP_CAP, Math.min(CP_CAP, e.cp ?? 0));
}

/** -1 (lost) … +1 (won), from White's side. */
export function winningChances(e: Eval): number {
  return 2 / (1 + Math.exp(-0.00368208 * cappedCp(e))) - 1;
}

export function winPercent(e: Eval): number {
  return 50 + 50 * winningChances(e);
}

const flip = (e: Eval): Eval => ({ cp: e.cp === null ? null : -e.cp, mate: e.mate === null ? null : -e.mate });
const forMover = (e: Eval, white: boolean): Eval => (white ? e : flip(e));

/**
 * Quality of one move from the evaluations before and after it (both from White's side).
 * Mates are judged by the evaluation on the other side of the move: allowing a mate by
 * how good the position was before, missing one by how good it still is after.
 */
export function classifyMove(before: Eval, after: Eval, moverIsWhite: boolean, playedBest = false): MoveQuality {
  const b = forMover(before, moverIsWhite);
  const a = forMover(after, moverIsWhite);
  if (b.mate === null && a.mate !== null && a.mate < 0) {
    const cp = b.cp ?? 0;
    return cp < -999 ? 'inaccuracy' : cp < -700 ? 'mistake' : 'blunder';
  }
  if (b.mate !== null && b.mate > 0 && a.mate === null) {
    const cp = a.cp ?? 0;
    return cp > 999 ? 'inaccuracy' : cp > 700 ? 'mistake' : 'blunder';
  }
  const loss = winningChances(b) - winningChances(a);
  if (loss >= 0.3) return 'blunder';
  if (loss >= 0.2) return 'mistake';
  if (loss >= 0.1) return 'inaccuracy';
  return playedBest ? 'best' : 'good';
}

/** Accuracy (0–100) of a move that took the mover's win% from `before` to `after`. */
export function moveAccuracy(winBefore: number, winAfter: number): number {
  const loss = Math.max(0, winBefore - winAfter);
  return Math.max(0, Math.min(100, 103.1668 * Math.exp(-0.04354 * loss) - 3.1669));
}

function stdDev(xs: number[]): number {
  const mean = xs.reduce((s, x) => s + x, 0) / xs.length;
  return Math.sqrt(xs.reduce((s, x) => s + (x - mean) ** 2, 0) / xs.length);
}

function harmonicMean(xs: number[]): number {
  if (xs.some((x) => x <= 0)) return 0;
  return xs.length / xs.reduce((s, x) => s + 1 / x, 0);
}

/**
 * Accuracy per side of a game given the evaluations of all its positions (the start
 * position first, White's side). Each move's accuracy is weighted by the volatility of the
 * win% around it; a side's figure is the mean of that weighted mean and the harmonic mean.
 */
export function gameAccuracy(evals: Eval[], whiteMovesFirst = true): { white: number | null; black: number | null } {
  const wins = evals.map(winPercent);
  const moves = wins.length - 1;
  if (moves < 1) return { white: null, black: null };
  const windowSize = Math.max(2, Math.min(8, Math.floor(wins.length / 10)));
  const windows: number[][] = [];
  for (let i = 0; i < Math.min(windowSize, wins.length) - 2; i++) windows.push(wins.slice(0, windowSize));
  for (let i = 0; i + windowSize <= wins.length; i++) windows.push(wins.slice(i, i + windowSize));
  const sides: Record<'white' | 'black', { acc: number; weight: number }[]> = { white: [], black: [] };
  for (let i = 0; i < moves; i++) {
    const white = (i % 2 === 0) === whiteMovesFirst;
    const [prev, next] = [wins[i], wins[i + 1]];
    const acc = white ? moveAccuracy(prev, next) : moveAccuracy(100 - prev, 100 - next);
    const weight = Math.max(0.5, Math.min(12, stdDev(windows[i] ?? windows[windows.length - 1])));
    sides[white ? 'white' : 'black'].push({ acc, weight });
  }
  const side = (xs: { acc: number; weight: number }[]) => {
    if (xs.length === 0) return null;
    const weighted = xs.reduce((s, x) => s + x.acc * x.weight, 0) / xs.reduce((s, x) => s + x.weight, 0);
    return (weighted + harmonicMean(xs.map((x) => x.acc))) / 2;
  };
  return { white: side(sides.white), black: side(sides.black) };
}
