import { useLayoutEffect, useRef, type ReactNode } from 'react';
import type { TreePoint } from '../chess';
import type { NavigationTargets } from './navigation';
import { FirstIcon, FlipIcon, LastIcon, NextIcon, PreviousIcon } from './NavIcons';

interface Props {
  targets: NavigationTargets | null;
  onNavigate?: (nodeId: number, moveIndex: number) => void;
  onFlip?: () => void;
  extra?: ReactNode;
}

/** The row under a board: navigation buttons around the move label, then the flip button. */
export function BoardControls({ targets, onNavigate, onFlip, extra }: Props) {
  const row = useRef<HTMLDivElement>(null);
  useKeepFocusInRow(row);
  const button = (title: string, way: 'back' | 'forward', target: TreePoint | null, icon: JSX.Element) => (
    <button
      type="button"
      data-way={way}
      className="board-nav-btn"
      title={title}
      aria-label={title}
      disabled={!target}
      onClick={() => target && onNavigate?.(target.nodeId, target.moveIndex)}
    >
      {icon}
    </button>
  );
  return (
    <div className="board-controls" ref={row}>
      {targets && (
        <>
          {button('First move', 'back', targets.first, <FirstIcon />)}
          {button('Previous move', 'back', targets.previous, <PreviousIcon />)}
          <span className="board-move-label" data-testid="board-move-label">
            {targets.label}
          </span>
          {button('Next move', 'forward', targets.next, <NextIcon />)}
          {button('Last move', 'forward', targets.last, <LastIcon />)}
        </>
      )}
      {targets && onFlip && <span className="board-controls-sep" />}
      {onFlip && (
        <button type="button" className="board-nav-btn" title="Flip board" aria-label="Flip board" onClick={onFlip}>
          <FlipIcon />
        </button>
      )}
      {extra}
    </div>
  );
}

/**
 * A move button that the step it took has disabled (the start or the end reached) would drop
 * the focus to the page, from where Tab starts again at the top: before that, the focus moves
 * to the nearest button going the other way, else to the flip button.
 */
function useKeepFocusInRow(row: { readonly current: HTMLElement | null }) {
  useLayoutEffect(() => {
    const focused = document.activeElement;
    if (!(focused instanceof HTMLButtonElement) || !focused.disabled || !row.current?.contains(focused)) return;
    const buttons = [...row.current.querySelectorAll<HTMLButtonElement>('button')];
    const at = buttons.indexOf(focused);
    const other = focused.dataset.way === 'back' ? buttons.slice(at + 1) : buttons.slice(0, at).reverse();
    (other.find((button) => !button.disabled) ?? buttons.find((button) => !button.disabled))?.focus();
  });
}
