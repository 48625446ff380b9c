import type { StockfishResult } from '../api/wire/analysis';
import { useAppStore } from '../store';
import { advantageFill, evalCaption, type Perspective } from './wording';
import './analysis.css';

export interface EvalBarProps {
  result: StockfishResult | null;
  perspective?: Perspective;
}

/** White's share of the evaluation as a bar, and who stands better in words. */
export function EvalBar({ result, perspective = null }: EvalBarProps) {
  const fill = result ? advantageFill(result.qualitative) : 50;
  return (
    <div className="eval-bar">
      <div className="eval-bar__track">
        <div className="eval-bar__fill" data-testid="eval-fill" style={{ width: `${fill}%` }} />
      </div>
      <span className="eval-bar__caption">{evalCaption(result, perspective)}</span>
    </div>
  );
}

/** The evaluation bar of the position on the board. */
export function BoardEvalBar({ perspective = null }: { perspective?: Perspective }) {
  const result = useAppStore((s) => s.stockfishResult);
  return <EvalBar result={result} perspective={perspective} />;
}
