import { memo } from 'react';
import type { KeyPosition } from '../api/wire/analysis';
import { useIsChosen } from './continuationChoice';
import { KeyPositionBadge } from './KeyPositionBadge';
import { useMoveHandlers } from './moveListContext';
import type { MoveRef } from './moveListModel';

interface Props {
  move: MoveRef;
  active: boolean;
  mark?: KeyPosition;
}

/**
 * One clickable move; the active one is highlighted and scrolled to by the list. The active
 * move is the list's stop for Tab, and Enter on a focused move goes there.
 */
export const MoveCell = memo(function MoveCell({ move, active, mark }: Props) {
  const handlers = useMoveHandlers();
  const chosen = useIsChosen(move.nodeId, move.moveIndex);
  return (
    <span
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
        if (event.key !== 'Enter') return;
        event.preventDefault();
        handlers.click(move);
      }}
    >
      {mark && <KeyPositionBadge axes={mark.axes} reason={mark.key_reason ?? ''} />}
      {move.san}
    </span>
  );
});
