export { BoardView } from './BoardView';
export { AnalysisBoard } from './AnalysisBoard';
export { BoardSnapshot } from './BoardSnapshot';
export { StaticBoard } from './StaticBoard';
export { MoveList } from './MoveList';
export { KeyPositionBadge } from './KeyPositionBadge';
export { queueForFrame, useFrameTurn } from './frameTurn';
export { KeyboardHelp } from './KeyboardHelp';
export { useBoardKeys } from './useBoardKeys';
export type {
  AnalysisBoardProps,
  Arrow,
  BoardSnapshotProps,
  BoardViewProps,
  KeyPositionBadgeProps,
  MoveListLayout,
  MoveListProps,
} from './types';
