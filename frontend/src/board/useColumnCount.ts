import { useEffect, useState } from 'react';

/** The width of one column of the wide move grid. */
export const COLUMN_WIDTH = 156;

export function columnsFor(width: number): number {
  return Math.max(1, Math.floor(width / COLUMN_WIDTH));
}

/** How many grid columns fit in `element`, following its size as it changes. */
export function useColumnCount(element: HTMLElement | null): number {
  const [count, setCount] = useState(1);
  useEffect(() => {
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setCount(columnsFor(element.getBoundingClientRect().width)));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return count;
}
