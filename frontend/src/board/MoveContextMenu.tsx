import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { moveThroughMenu, useFocusTrap } from '../dialogs';

export interface MoveMenuTarget {
  nodeId: number;
  moveIndex: number;
  x: number;
  y: number;
  onRootLine: boolean;
}

interface Props {
  target: MoveMenuTarget;
  onDeleteFromHere(): void;
  onDeleteVariation(): void;
  onMakeMainLine(): void;
  onClose(): void;
  /** Where the focus goes on closing when the move it came from is gone. */
  returnFocus?: () => HTMLElement | null | undefined;
}

/**
 * The move list's right-click menu, at the mouse (under the move when opened from the keyboard).
 * It takes the focus: Up and Down go through its items, Tab stays in it, Escape closes it and
 * gives the focus back to the move; any click elsewhere closes it too.
 */
export function MoveContextMenu({ target, onDeleteFromHere, onDeleteVariation, onMakeMainLine, onClose, returnFocus }: Props) {
  const menu = useRef<HTMLDivElement>(null);
  useFocusTrap(menu, true, { onEscape: onClose, returnFocus });
  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose]);

  const item = (label: string, action: () => void) => (
    <button
      type="button"
      role="menuitem"
      className="move-menu-item"
      onClick={() => {
        onClose();
        action();
      }}
    >
      {label}
    </button>
  );
  return createPortal(
    <div
      ref={menu}
      role="menu"
      className="move-menu"
      style={{ left: target.x, top: target.y }}
      onContextMenu={(event) => event.preventDefault()}
      onKeyDown={moveThroughMenu}
    >
      {item('Delete from here', onDeleteFromHere)}
      {item(target.onRootLine ? 'Clear all moves' : 'Delete variation', onDeleteVariation)}
      {!target.onRootLine && item('Make main line', onMakeMainLine)}
    </div>,
    document.body,
  );
}
