import { useAppStore } from '../store';
import { BoardView } from './BoardView';
import type { BoardSnapshotProps } from './types';

/** A small still board of a stored position; a click puts it back on the coach board. */
export function BoardSnapshot({ boardState, arrows, onClick, size, lastMove }: BoardSnapshotProps) {
  const orientation = useAppStore((s) => s.boardState?.orientation ?? 'white');
  const restore = useAppStore((s) => s.restoreBoardSnapshot);
  return (
    <div
      className="board-snapshot"
      title="Click to restore this position"
      style={size === undefined ? undefined : { width: size }}
      onClick={() => (onClick ? onClick() : restore(boardState))}
    >
      <BoardView
        fen={boardState.fen}
        pgn={boardState.pgn}
        moveTree={boardState.moveTree}
        activeNodeId={boardState.activeNodeId}
        activeMoveIndex={boardState.activeMoveIndex}
        orientation={orientation}
        arrows={arrows}
        lastMove={lastMove}
        showNav={false}
        showNotation={false}
        boardMaxWidth={size ?? Infinity}
      />
    </div>
  );
}
