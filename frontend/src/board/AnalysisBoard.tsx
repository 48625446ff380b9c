import { EMPTY_MOVE_TREE } from '../chess';
import { useAppStore } from '../store';
import { BoardView } from './BoardView';
import type { AnalysisBoardProps } from './types';

/** The coach board: the board view bound to the store's board state, with move entry. */
export function AnalysisBoard({ boardMaxWidth = 400, boardWidth, hoverArrows, controlsExtra }: AnalysisBoardProps) {
  const board = useAppStore((s) => s.boardState);
  const playMove = useAppStore((s) => s.playMove);
  const navigateToMove = useAppStore((s) => s.navigateToMove);
  const flipBoard = useAppStore((s) => s.flipBoard);
  if (!board) return <div className="analysis-board-empty">Import a position or game to use the analysis board.</div>;
  return (
    <BoardView
      fen={board.fen}
      pgn={board.pgn}
      // A tree still being built has no steps yet: the text is not read a second time for them.
      moveTree={board.moveTree ?? EMPTY_MOVE_TREE}
      orientation={board.orientation}
      activeNodeId={board.activeNodeId}
      activeMoveIndex={board.activeMoveIndex}
      lastMove={board.lastMove}
      interactive
      onPlayMove={playMove}
      onNavigate={navigateToMove}
      onFlip={flipBoard}
      hoverArrows={hoverArrows}
      boardMaxWidth={boardMaxWidth}
      boardWidth={boardWidth}
      controlsExtra={controlsExtra}
    />
  );
}
