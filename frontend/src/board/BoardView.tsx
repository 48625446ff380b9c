import { memo, useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef } from 'react';
import { Chessboard, ChessboardDnDProvider } from 'react-chessboard';
import { TouchBackend } from 'react-dnd-touch-backend';
import type { ChessboardProps, Arrow as WidgetArrow, CustomSquareStyles, Square } from 'react-chessboard/dist/chessboard/types';
import { BoardControls } from './BoardControls';
import { BoardErrorGuard } from './BoardErrorGuard';
import { DRAG_CONTEXT, DRAG_OPTIONS } from './dragContext';
import { pgnMainLine, usableFen } from './boardPosition';
import { piecesBySquare } from './boardSquares';
import { navigationTargets } from './navigation';
import { PromotionChooser } from './PromotionChooser';
import { useMoveEntry } from './useMoveEntry';
import type { Arrow, BoardViewProps } from './types';
import './board.css';

const BOARD_STYLE = { borderRadius: '6px', boxShadow: '0 8px 32px rgba(0,0,0,0.5)' };
// The last-move ring, 3 pixels of yellow inside the square's edge, drawn as four background
// strips. A background change only repaints its square. An outline is not repainted when it
// changes alone, and an inset shadow lays out the whole board, which on CPU drawing made every
// step take two frames.
const RING_EDGES = ['top / 100% 3px', 'bottom / 100% 3px', 'left / 3px 100%', 'right / 3px 100%'];
export const LAST_MOVE_RING = { background: RING_EDGES.map((edge) => `linear-gradient(yellow, yellow) ${edge} no-repeat`).join(', ') };
const SELECTED_SQUARE = { background: 'rgba(255, 235, 59, 0.45)' };
const TARGET_SQUARE = { background: 'radial-gradient(circle, rgba(0, 0, 0, 0.28) 20%, transparent 22%)' };
const TARGET_CAPTURE = { background: 'radial-gradient(circle, transparent 58%, rgba(0, 0, 0, 0.28) 60%)' };
const SQUARE = /^[a-h][1-8]$/;
// The board's own chooser asks for the piece, for clicks and drags alike.
const NO_PROMOTION_CHECK = () => false;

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
  const entry = useMoveEntry(position, interactive ? onPlayMove : undefined);
  const { selected, targets: moveTargets, cancel } = entry;
  const squareStyles = useMemo<CustomSquareStyles>(() => {
    const styles: CustomSquareStyles = {};
    // Backgrounds on one square are stacked, the first added on top: the ring stays over a
    // selection or a target mark.
    const add = (square: string, style: { background: string }) => {
      const below = styles[square as Square]?.background;
      styles[square as Square] = { background: below ? `${below}, ${style.background}` : style.background };
    };
    if (lastMove) {
      add(lastMove.fromSquare, LAST_MOVE_RING);
      add(lastMove.toSquare, LAST_MOVE_RING);
    }
    if (selected) add(selected, SELECTED_SQUARE);
    const pieces = moveTargets.length > 0 ? piecesBySquare(position) : null;
    for (const target of moveTargets) add(target, pieces?.has(target) ? TARGET_CAPTURE : TARGET_SQUARE);
    return styles;
  }, [lastMove, selected, moveTargets, position]);
  // The widget gets handlers that stay the same from render to render, so that it is drawn
  // again only when what it shows changes, not whenever the controls or the game do.
  const latestEntry = useRef(entry);
  useLayoutEffect(() => {
    latestEntry.current = entry;
  });
  const onPieceDrop = useCallback((from: Square, to: Square) => latestEntry.current.onPieceDrop(from, to), []);
  const onSquareClick = useCallback((square: Square) => latestEntry.current.onSquareClick(square), []);
  const view = useRef<HTMLDivElement>(null);
  const boardArea = useRef<HTMLDivElement>(null);
  const boardFocus = useCallback(() => boardArea.current, []);
  useEffect(() => {
    if (!selected) return;
    // A click anywhere off the board puts the picked-up piece back.
    const outside = (event: MouseEvent) => !view.current?.contains(event.target as Node) && cancel();
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [selected, cancel]);
  const targets = useMemo(
    () => (showNav ? navigationTargets(moveTree, moveTree ? [] : pgnMainLine(pgn), activeNodeId, activeMoveIndex) : null),
    [showNav, moveTree, pgn, activeNodeId, activeMoveIndex],
  );

  return (
    <div className="board-view" ref={view} style={{ maxWidth: Number.isFinite(boardMaxWidth) ? boardMaxWidth : undefined }}>
      {/* An entry board can hold the focus, for a promotion chosen from the keyboard to leave it there. */}
      <div className="board-view__board" ref={boardArea} tabIndex={interactive ? -1 : undefined}>
        <BoardWidget
          id={id}
          position={position}
          boardOrientation={orientation}
          arePiecesDraggable={interactive}
          onPieceDrop={onPieceDrop}
          onSquareClick={onSquareClick}
          customArrows={customArrows}
          customSquareStyles={squareStyles}
          showBoardNotation={showNotation}
          // The widget takes even an absent width over the one it measured: pass it only when known.
          {...(boardWidth !== undefined ? { boardWidth } : {})}
        />
        {entry.promotion && (
          <PromotionChooser color={position.split(' ')[1] === 'b' ? 'b' : 'w'} onChoose={entry.choosePromotion} onCancel={cancel} returnFocus={boardFocus} />
        )}
      </div>
      {(showNav || onFlip) && <BoardControls targets={targets} onNavigate={onNavigate} onFlip={onFlip} extra={controlsExtra} />}
    </div>
  );
}

/** What the board view chooses for the widget; the rest is the same on every board. */
type BoardWidgetProps = Pick<
  ChessboardProps,
  'id' | 'position' | 'boardOrientation' | 'arePiecesDraggable' | 'onPieceDrop' | 'onSquareClick' | 'customArrows' | 'customSquareStyles' | 'showBoardNotation' | 'boardWidth'
>;

/** The widget itself: drawn again only when one of its inputs changes. */
const BoardWidget = memo(function BoardWidget(props: BoardWidgetProps) {
  return (
    <ChessboardDnDProvider backend={TouchBackend} context={DRAG_CONTEXT} options={DRAG_OPTIONS}>
      <Chessboard {...props} onPromotionCheck={NO_PROMOTION_CHECK} customBoardStyle={BOARD_STYLE} animationDuration={0} />
    </ChessboardDnDProvider>
  );
});
