import { useEffect, useState } from 'react';
import { visibleRows, type GridMeasure, type RowRange } from './cardWindow';
import { scrollAreaOf } from './useSeenOnce';

export interface CardWindow extends RowRange {
  readonly columns: number;
  /** Row height with its gap once measured, else 0 (rows then size themselves). */
  readonly rowHeight: number;
  readonly gap: number;
}

/** A list this short is drawn whole: its cards cost less than keeping track of the visible part. */
const MIN_WINDOWED_CARDS = 60;

function sameWindow(a: CardWindow, b: CardWindow): boolean {
  return a.first === b.first && a.last === b.last && a.columns === b.columns && a.rowHeight === b.rowHeight && a.gap === b.gap;
}

/** Columns and row height of a drawn card grid, read from its layout; null before it has any. */
function measureGrid(grid: HTMLElement, area: Element | null): (GridMeasure & { gap: number }) | null {
  const style = getComputedStyle(grid);
  const columns = style.gridTemplateColumns.split(' ').filter((track) => track && track !== 'none').length;
  const gap = parseFloat(style.rowGap) || 0;
  let tallest = 0;
  for (const card of grid.children) tallest = Math.max(tallest, (card as HTMLElement).offsetHeight);
  if (columns === 0 || tallest === 0) return null;
  const gridTop = grid.getBoundingClientRect().top;
  const areaTop = area ? area.getBoundingClientRect().top : 0;
  const viewHeight = area ? area.clientHeight : window.innerHeight;
  return { columns, gap, rowHeight: tallest + gap, viewTop: areaTop - gridTop, viewHeight };
}

/**
 * Which rows of a card grid to draw: those near the visible part of its scroll area. The grid
 * keeps its full height (the caller pads it by the rows left out), so the scroll bar, the
 * sentinel after the grid and the scroll position behave as with every card drawn. `resumed`,
 * the window of the same list when it was last shown, is drawn first, so a return to it starts
 * at its full height with the rows it left on.
 */
export function useCardWindow(grid: HTMLElement | null, count: number, resumed: CardWindow | null = null): CardWindow {
  const windowed = count >= MIN_WINDOWED_CARDS;
  const [view, setView] = useState<CardWindow>(() =>
    windowed && resumed && resumed.columns > 0 ? resumed : { first: 0, last: count, columns: 0, rowHeight: 0, gap: 0 },
  );
  const [resumedRowHeight] = useState(() => (windowed && resumed ? resumed.rowHeight : 0));

  useEffect(() => {
    if (!grid || !windowed) return setView((old) => (old.columns === 0 && old.last === count ? old : { first: 0, last: count, columns: 0, rowHeight: 0, gap: 0 }));
    const area = scrollAreaOf(grid);
    let frame = 0;
    let rowHeight = resumedRowHeight;
    const update = () => {
      frame = 0;
      const measure = measureGrid(grid, area);
      if (!measure) return setView((old) => (old.rowHeight === 0 && old.last === count ? old : { first: 0, last: count, columns: 0, rowHeight: 0, gap: 0 }));
      // Rows only grow to the tallest card seen, so a row of short cards does not shift those below.
      rowHeight = Math.max(rowHeight, measure.rowHeight);
      const range = visibleRows(count, { ...measure, rowHeight });
      const next: CardWindow = { ...range, columns: measure.columns, rowHeight, gap: measure.gap };
      setView((old) => (sameWindow(old, next) ? old : next));
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    update();
    const target: EventTarget = area ?? window;
    target.addEventListener('scroll', schedule, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    resize?.observe(grid);
    if (area) resize?.observe(area);
    return () => {
      target.removeEventListener('scroll', schedule);
      resize?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [grid, count, windowed, resumedRowHeight]);

  return view;
}
