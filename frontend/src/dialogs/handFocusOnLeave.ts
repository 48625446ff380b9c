import { useLayoutEffect, useRef, type RefObject } from 'react';

/**
 * When the element of `ref` leaves the page with the focus inside it (a chosen piece, a removed
 * chip), the focus would fall to the page's body, from where Tab starts again at the top. Just
 * before it goes, the focus is handed to what `next` finds instead, if anything.
 */
export function useHandFocusOnLeave<T extends HTMLElement>(
  ref: RefObject<T | null>,
  next: (leaving: T) => HTMLElement | null | undefined,
  options?: FocusOptions,
): void {
  const latest = useRef({ next, options });
  latest.current = { next, options };
  useLayoutEffect(() => {
    const element = ref.current;
    return () => {
      if (!element?.contains(document.activeElement)) return;
      latest.current.next(element)?.focus(latest.current.options);
    };
  }, [ref]);
}
