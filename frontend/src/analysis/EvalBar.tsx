import { useRef } from 'react';
import type { StockfishResult } from '../api/wire/analysis';
import { useAppStore } from '../store';
import { advantageFill, evalCaption, type Perspective } from './wording';
import './analysis.css';

export interface EvalBarProps {
  result: StockfishResult | null;
  perspective?: Perspective;
  /** The result is the previous position's, shown dimmed until this one's arrives. */
  stale?: boolean;
}

/** White's share of the evaluation as a bar, and who stands better in words. */
export function EvalBar({ result, perspective = null, stale = false }: EvalBarProps) {
  const fill = result ? advantageFill(result.qualitative) : 50;
  return (
    <div className={stale ? 'eval-bar eval-bar--stale' : 'eval-bar'} aria-busy={stale || undefined}>
      <div className="eval-bar__track">
        <div className="eval-bar__fill" data-testid="eval-fill" style={{ width: `${fill}%` }} />
      </div>
      <span className="eval-bar__caption">{evalCaption(result, perspective)}</span>
    </div>
  );
}

/**
 * The result to show: the current one, else the last one shown (stale) while the next position's
 * first evaluation is on its way, so the bar neither empties nor jumps on every move.
 */
export function useShownEvaluation(result: StockfishResult | null): { result: StockfishResult | null; stale: boolean } {
  const last = useRef<StockfishResult | null>(null);
  if (result) last.current = result;
  return { result: result ?? last.current, stale: result === null && last.current !== null };
}

/** The evaluation bar of the position on the board. */
export function BoardEvalBar({ perspective = null }: { perspective?: Perspective }) {
  const shown = useShownEvaluation(useAppStore((s) => s.stockfishResult));
  return <EvalBar result={shown.result} stale={shown.stale} perspective={perspective} />;
}
