import type { ReactNode } from 'react';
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
  const button = (title: string, target: TreePoint | null, icon: JSX.Element) => (
    <button
      type="button"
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
    <div className="board-controls">
      {targets && (
        <>
          {button('First move', targets.first, <FirstIcon />)}
          {button('Previous move', targets.previous, <PreviousIcon />)}
          <span className="board-move-label" data-testid="board-move-label">
            {targets.label}
          </span>
          {button('Next move', targets.next, <NextIcon />)}
          {button('Last move', targets.last, <LastIcon />)}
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
