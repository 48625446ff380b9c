import { useCallback, useId, useMemo } from 'react';
import { Chessboard, ChessboardDnDProvider } from 'react-chessboard';
import { TouchBackend } from 'react-dnd-touch-backend';
import type { Arrow as WidgetArrow, CustomSquareStyles, Square } from 'react-chessboard/dist/chessboard/types';
import { BoardControls } from './BoardControls';
import { BoardErrorGuard } from './BoardErrorGuard';
import { dropMoveSan, pgnMainLine, usableFen } from './boardPosition';
import { navigationTargets } from './navigation';
import type { Arrow, BoardViewProps } from './types';
import './board.css';

const BOARD_STYLE = { borderRadius: '6px', boxShadow: '0 8px 32px rgba(0,0,0,0.5)' };
const LAST_MOVE_OUTLINE = { outline: '3px solid yellow', outlineOffset: '-3px' };
const SQUARE = /^[a-h][1-8]$/;
// Pieces follow the pointer's own events rather than the web view's native drag and drop,
// which starts only from a physical mouse: a drag by automation or a pen moves them too.
// The widget keeps one drag manager per context, made by the first board drawn there; the
// boards here get a context of their own, so other boards of the page cannot choose for them.
const DRAG_OPTIONS = { enableMouseEvents: true };
const DRAG_CONTEXT = { window: typeof window === 'undefined' ? undefined : window };

function widgetArrows(arrows: readonly Arrow[] = [], hoverArrows: readonly Arrow[] = []): WidgetArrow[] {
  return [...arrows, ...hoverArrows]
    .filter((a) => SQUARE.test(a.from) && SQUARE.test(a.to))
    .map((a) => [a.from as Square, a.to as Square, a.color]);
}

/** A chessboard with navigation controls under it; see `BoardViewProps`. */
export function BoardView(props: BoardViewProps) {
  return (
    <BoardErrorGuard>
      <BoardViewInner {...props} />
    </BoardErrorGuard>
  );
}

function BoardViewInner({
  fen,
  pgn,
  moveTree,
  orientation = 'white',
  interactive = false,
  onPlayMove,
  activeNodeId = 0,
  activeMoveIndex = 0,
  onNavigate,
  onFlip,
  arrows,
  hoverArrows,
  showNav = true,
  showNotation = true,
  lastMove,
  boardMaxWidth = 320,
  boardWidth,
  controlsExtra,
}: BoardViewProps) {
  const id = useId();
  const position = useMemo(() => usableFen(fen), [fen]);
  const customArrows = useMemo(() => widgetArrows(arrows, hoverArrows), [arrows, hoverArrows]);
  const squareStyles = useMemo<CustomSquareStyles>(
    () => (lastMove ? { [lastMove.fromSquare]: LAST_MOVE_OUTLINE, [lastMove.toSquare]: LAST_MOVE_OUTLINE } : {}),
    [lastMove],
  );
  const targets = useMemo(
    () => (showNav ? navigationTargets(moveTree, moveTree ? [] : pgnMainLine(pgn), activeNodeId, activeMoveIndex) : null),
    [showNav, moveTree, pgn, activeNodeId, activeMoveIndex],
  );
  const onPieceDrop = useCallback(
    (from: Square, to: Square) => {
      if (!to || !onPlayMove) return false;
      const san = dropMoveSan(position, from, to);
      if (san === null) return false;
      onPlayMove(san);
      return true;
    },
    [position, onPlayMove],
  );

  return (
    <div className="board-view" style={{ maxWidth: Number.isFinite(boardMaxWidth) ? boardMaxWidth : undefined }}>
      <ChessboardDnDProvider backend={TouchBackend} context={DRAG_CONTEXT} options={DRAG_OPTIONS}>
        <Chessboard
          id={id}
          position={position}
          boardOrientation={orientation}
          arePiecesDraggable={interactive}
          onPieceDrop={onPieceDrop}
          // A promotion always makes a queen: no choice is offered.
          onPromotionCheck={() => false}
          customArrows={customArrows}
          customSquareStyles={squareStyles}
          customBoardStyle={BOARD_STYLE}
          animationDuration={0}
          showBoardNotation={showNotation}
          // The widget takes even an absent width over the one it measured: pass it only when known.
          {...(boardWidth !== undefined ? { boardWidth } : {})}
        />
      </ChessboardDnDProvider>
      {(showNav || onFlip) && <BoardControls targets={targets} onNavigate={onNavigate} onFlip={onFlip} extra={controlsExtra} />}
    </div>
  );
}
