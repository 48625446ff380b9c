// When a hover preview shows. The pointer passing over moves on its way somewhere else (or to a
// click) shows nothing: a preview starts once the pointer rests for a moment. Once one shows,
// moving along to the next move follows at once, and a short gap between two moves keeps it up.

/** How long the pointer rests on a move before its preview shows. */
export const HOVER_REST_MS = 120;
/** How long a shown preview waits for the pointer to reach the next move before it goes. */
export const HOVER_GAP_MS = 60;

export interface HoverIntent<T> {
  enter(value: T): void;
  leave(): void;
  /** Drops a preview on its way and hides a shown one at once (a click, the list going away). */
  cancel(): void;
}

/** Reports to `show` the value to preview, or null for none, as the pointer rests and moves. */
export function hoverIntent<T>(show: (value: T | null) => void): HoverIntent<T> {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let showing = false;
  const clear = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const after = (ms: number, run: () => void) => {
    clear();
    timer = setTimeout(() => {
      timer = null;
      run();
    }, ms);
  };
  const hide = () => {
    showing = false;
    show(null);
  };
  return {
    enter(value) {
      if (!showing) {
        after(HOVER_REST_MS, () => {
          showing = true;
          show(value);
        });
        return;
      }
      clear();
      show(value);
    },
    leave() {
      clear();
      if (showing) after(HOVER_GAP_MS, hide);
    },
    cancel() {
      clear();
      if (showing) hide();
    },
  };
}
