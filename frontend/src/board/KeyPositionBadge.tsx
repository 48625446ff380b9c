import { badgeLook } from './keyPositions';
import type { KeyPositionBadgeProps } from './types';
import './KeyPositionBadge.css';

/** The mark of a key position: a dot coloured by the error's weight, and ⚡ for a sharp moment. */
export function KeyPositionBadge({ axes, reason }: KeyPositionBadgeProps) {
  const { dot, sharp } = badgeLook(axes, reason);
  return (
    <span className="key-position-badge" title={reason || undefined}>
      {dot && <span className={`key-position-dot key-position-dot--${dot}`} data-testid={`key-dot-${dot}`} />}
      {sharp && <span className="key-position-sharp">⚡</span>}
    </span>
  );
}
