import { useEffect, useRef, type RefObject } from 'react';
import { focusLost, landingIn } from '../dialogs';
import { useAppStore } from '../store';

/**
 * A session opened from a game card, the Add Game dialog or the wizard takes the focus from the
 * control that went with the last page. Once the layout is drawn and the board's moves are in,
 * the focus, when it is still nowhere, goes to the moves (else to the area's first control). A
 * focus the player has put somewhere meanwhile is left alone. Drawn on its own, so that the
 * moves coming in draw nothing but this.
 */
export function WorkspaceLanding({ area }: { area: RefObject<HTMLElement | null> }) {
  const movesIn = useAppStore((state) => !state.boardState || state.boardState.moveTree !== null);
  const landed = useRef(false);
  useEffect(() => {
    if (landed.current || !movesIn) return;
    // A frame later, once the move list has drawn its cells for the width it measured.
    const frame = requestAnimationFrame(() => {
      landed.current = true;
      if (focusLost()) landingIn(area.current)?.focus({ preventScroll: true });
    });
    return () => cancelAnimationFrame(frame);
  }, [area, movesIn]);
  return null;
}
