import { useCallback, useRef, useState } from 'react';

/** The width of one column of the wide move grid. */
export const COLUMN_WIDTH = 156;

export function columnsFor(width: number): number {
  return Math.max(1, Math.floor(width / COLUMN_WIDTH));
}

/**
 * How many grid columns fit in the element given the returned ref: measured as it is attached,
 * so the grid is first drawn with its real count, then followed as it resizes; null until then.
 */
export function useColumnCount(): [(element: HTMLElement | null) => void, number | null] {
  const [count, setCount] = useState<number | null>(null);
  const observer = useRef<ResizeObserver | null>(null);
  const ref = useCallback((element: HTMLElement | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!element) return;
    const measure = () => setCount(columnsFor(element.getBoundingClientRect().width));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    observer.current = new ResizeObserver(measure);
    observer.current.observe(element);
  }, []);
  return [ref, count];
}
