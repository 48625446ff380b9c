import { memo, useEffect, useRef } from 'react';
import type { KeyPosition } from '../api/wire/analysis';
import { useIsChosen } from './continuationChoice';
import { KeyPositionBadge } from './KeyPositionBadge';
import { useIsActive, useMoveHandlers } from './moveListContext';
import type { MoveRef } from './moveListModel';

interface Props {
  move: MoveRef;
  mark?: KeyPosition;
}

/**
 * One clickable move; the active one is highlighted and scrolled into view. The active move is
 * the list's stop for Tab, Enter on a focused move goes there, and the menu key or Shift+F10
 * opens its right-click menu.
 */
export const MoveCell = memo(function MoveCell({ move, mark }: Props) {
  const handlers = useMoveHandlers();
  const active = useIsActive(move);
  const chosen = useIsChosen(move.nodeId, move.moveIndex);
  const cell = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (!active) return;
    // In the frame about to be drawn, whose layout it then shares, rather than now: a layout
    // forced here would be thrown away by the board's redraw that follows the step.
    // Not every engine implements the smooth form.
    const frame = requestAnimationFrame(() => cell.current?.scrollIntoView?.({ block: 'nearest', inline: 'nearest', behavior: 'smooth' }));
    return () => cancelAnimationFrame(frame);
  }, [active]);
  return (
    <span
      ref={cell}
      role="button"
      tabIndex={active ? 0 : -1}
      className={`move-list-move${active ? ' active' : ''}${chosen ? ' move-list-move--chosen' : ''}`}
      data-node={move.nodeId}
      data-index={move.moveIndex}
      aria-current={active ? 'true' : undefined}
      onMouseEnter={() => handlers.enter(move)}
      onMouseLeave={handlers.leave}
      // Only the main button navigates; the right one opens the menu.
      onClick={(event) => event.button === 0 && handlers.click(move)}
      onContextMenu={(event) => handlers.menu(event, move)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          handlers.click(move);
        } else if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
          // The web view aims its own keyboard menu at a point of the cell, not at the move.
          event.preventDefault();
          handlers.menuBelow(event.currentTarget, move);
        }
      }}
    >
      {mark && <KeyPositionBadge axes={mark.axes} reason={mark.key_reason ?? ''} />}
      {move.san}
    </span>
  );
});
