// Checks of the analysis records the service sends: a record that lacks what the panels read is
// refused as a whole; a score that is not a finite number counts as unknown.
import type {
  AnnotatedMove, GameAnalysisResult, GameSummary, KeyPosition, PositionFeatures, StockfishLine, StockfishResult,
} from '../api/wire/analysis';

type Rec = Record<string, unknown>;

export const isRecord = (value: unknown): value is Rec =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

const score = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function readLine(value: unknown): StockfishLine | null {
  if (!isRecord(value)) return null;
  const rank = score(value.rank);
  const uci = text(value.move_uci);
  const san = text(value.move_san);
  if (rank === null || !uci || !san) return null;
  const pv = list(value.pv).filter((m): m is string => typeof m === 'string');
  return { rank, move_uci: uci, move_san: san, score_cp: score(value.score_cp), score_mate: score(value.score_mate), pv };
}

export function readStockfishResult(value: unknown): StockfishResult | null {
  if (!isRecord(value) || !text(value.computed_for_fen)) return null;
  return {
    ...(value as unknown as StockfishResult),
    qualitative: (text(value.qualitative) ?? '') as StockfishResult['qualitative'],
    score_cp: score(value.score_cp),
    score_mate: score(value.score_mate),
    lines: list(value.lines).map(readLine).filter((l): l is StockfishLine => l !== null),
  };
}

export function readPositionFeatures(value: unknown): PositionFeatures | null {
  return isRecord(value) ? (value as unknown as PositionFeatures) : null;
}

export function readGameSummary(value: unknown): GameSummary | null {
  return isRecord(value) ? (value as GameSummary) : null;
}

function readAnnotatedMove(value: unknown): AnnotatedMove | null {
  if (!isRecord(value) || score(value.half_move) === null || !text(value.fen_before)) return null;
  return { ...(value as unknown as AnnotatedMove), eval_before_cp: score(value.eval_before_cp), eval_after_cp: score(value.eval_after_cp) };
}

export function readKeyPositions(value: unknown): KeyPosition[] | null {
  if (!Array.isArray(value)) return null;
  return value.filter(
    (k): k is KeyPosition => isRecord(k) && score(k.half_move) !== null && typeof k.move_san === 'string',
  ).map((k) => ({ ...k, axes: list(k.axes).filter((a) => typeof a === 'string') as KeyPosition['axes'], key_reason: text(k.key_reason) ?? '' }));
}

export function readGameAnalysis(value: unknown): GameAnalysisResult | null {
  if (!isRecord(value)) return null;
  const keyPositions = readKeyPositions(value.key_positions);
  const result: GameAnalysisResult = {
    ...(value as unknown as GameAnalysisResult),
    pgn_headers: isRecord(value.pgn_headers) ? (value.pgn_headers as GameAnalysisResult['pgn_headers']) : {},
    error_summary: (isRecord(value.error_summary) ? value.error_summary : {}) as unknown as GameAnalysisResult['error_summary'],
    annotated_moves: list(value.annotated_moves).map(readAnnotatedMove).filter((m): m is AnnotatedMove => m !== null),
    phase_transitions: list(value.phase_transitions).filter(
      (t): t is { half_move: number; phase: AnnotatedMove['phase'] } => isRecord(t) && score(t.half_move) !== null,
    ),
  };
  if (keyPositions) result.key_positions = keyPositions;
  else delete result.key_positions;
  return result;
}
