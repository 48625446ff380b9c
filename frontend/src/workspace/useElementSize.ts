import { useCallback, useRef, useState } from 'react';

export interface ElementSize {
  width: number;
  height: number;
}

const UNMEASURED: ElementSize = { width: 0, height: 0 };

/** The size of the element's content box, as a size observer reports it. */
function contentSize(element: HTMLElement): ElementSize {
  const box = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  const px = (value: string) => parseFloat(value) || 0;
  const across = px(style.paddingLeft) + px(style.paddingRight) + px(style.borderLeftWidth) + px(style.borderRightWidth);
  const down = px(style.paddingTop) + px(style.paddingBottom) + px(style.borderTopWidth) + px(style.borderBottomWidth);
  return { width: Math.max(0, box.width - across), height: Math.max(0, box.height - down) };
}

/**
 * The content size of the element given the returned ref, followed as it resizes; 0 × 0 until
 * measured. With `atOnce`, it is also measured as the element is attached. The third value
 * tells whether a size has been taken yet (always true where sizes cannot be observed).
 */
export function useElementSize<T extends HTMLElement>({ atOnce = false } = {}): [(element: T | null) => void, ElementSize, boolean] {
  const [size, setSize] = useState(UNMEASURED);
  const observer = useRef<ResizeObserver | null>(null);
  const ref = useCallback((element: T | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const update = (width: number, height: number) =>
      setSize((old) => (old !== UNMEASURED && old.width === width && old.height === height ? old : { width, height }));
    observer.current = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) update(entry.contentRect.width, entry.contentRect.height);
    });
    observer.current.observe(element);
    // The observer reports only at the next frame: a size that picks a layout is measured at
    // once as well, so that no frame is drawn in the layout of a size of 0 and thrown away.
    if (!atOnce) return;
    const measured = contentSize(element);
    update(measured.width, measured.height);
  }, [atOnce]);
  return [ref, size, size !== UNMEASURED || typeof ResizeObserver === 'undefined'];
}
