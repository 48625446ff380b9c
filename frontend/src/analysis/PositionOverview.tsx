import { useShallow } from 'zustand/react/shallow';
import { useAppStore } from '../store';
import { CandidateMoves } from './CandidateMoves';
import { EvalBar, useShownEvaluation } from './EvalBar';
import { PositionFactors } from './PositionFactors';
import type { Perspective } from './wording';
import './analysis.css';

export interface PositionOverviewProps {
  showEvalBar: boolean;
  perspective?: Perspective;
  onHoverMove?(uci: string | null): void;
}

/** The "Position Overview" and "Candidate Moves" cards of the position on the board. */
export function PositionOverview({ showEvalBar, perspective = null, onHoverMove }: PositionOverviewProps) {
  const { result, features, board, annotatedMoves, playMove, ask } = useAppStore(
    useShallow((s) => ({
      result: s.stockfishResult,
      features: s.positionFeatures,
      board: s.boardState,
      annotatedMoves: s.gameAnalysisResult?.annotated_moves,
      playMove: s.playMove,
      ask: s.populateInputWithQuestion,
    })),
  );
  const evaluation = useShownEvaluation(result);
  if (!result && !features && !(showEvalBar && evaluation.stale)) return null;
  const fen = board?.fen ?? result?.computed_for_fen ?? '';
  const blackToMove = fen.trim().split(/\s+/)[1] === 'b';
  return (
    <div className="analysis-cards">
      <section className="analysis-card">
        <h3 className="analysis-card__title">Position Overview</h3>
        {showEvalBar && <EvalBar result={evaluation.result} stale={evaluation.stale} perspective={perspective} />}
        <PositionFactors features={features} perspective={perspective} />
      </section>
      {result && result.lines.length > 0 && (
        <section className="analysis-card">
          <div className="analysis-card__title-row">
            <h3 className="analysis-card__title">Candidate Moves</h3>
            <span className={blackToMove ? 'side-to-move side-to-move--black' : 'side-to-move'}>
              {blackToMove ? 'Black to move' : 'White to move'}
            </span>
          </div>
          <CandidateMoves
            result={result}
            fen={fen}
            pgn={board?.pgn}
            annotatedMoves={annotatedMoves}
            onPlayMove={playMove}
            onAsk={(question) => ask(question, fen)}
            onHoverMove={onHoverMove}
          />
        </section>
      )}
    </div>
  );
}
