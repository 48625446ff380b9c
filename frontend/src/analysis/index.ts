
export { AnalysisController } from './AnalysisController';
export { AnalyzingIndicator } from './AnalyzingIndicator';
export { EvalBar, BoardEvalBar } from './EvalBar';
export { PositionFactors } from './PositionFactors';
export { CandidateMoves } from './CandidateMoves';
export { PositionOverview } from './PositionOverview';
export { EvalGraph } from './EvalGraph';
export { GameSummaryPanel } from './GameSummaryPanel';
export { KeyPositions } from './KeyPositions';
export { advantageFill, advantageText, mateText, positionFactors } from './wording';
export type { Perspective } from './wording';
export { candidateBarWidth, formatScore, formatContinuation, findPlayedMove } from './candidates';
export { describeKeyPosition, cleanKeyReason } from './keyPositionText';
export { createAnalysisController, backoffDelay } from './controller';
