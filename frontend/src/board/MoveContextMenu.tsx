import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';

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
}

/** The move list's right-click menu, at the mouse; any click elsewhere closes it. */
export function MoveContextMenu({ target, onDeleteFromHere, onDeleteVariation, onMakeMainLine, onClose }: Props) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) onClose();
    };
    const closeOnEscape = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    document.addEventListener('mousedown', closeOutside);
    document.addEventListener('keydown', closeOnEscape);
    return () => {
      document.removeEventListener('mousedown', closeOutside);
      document.removeEventListener('keydown', closeOnEscape);
    };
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
    >
      {item('Delete from here', onDeleteFromHere)}
      {item(target.onRootLine ? 'Clear all moves' : 'Delete variation', onDeleteVariation)}
      {!target.onRootLine && item('Make main line', onMakeMainLine)}
    </div>,
    document.body,
  );
}
