/** The part of a grid of equal rows to draw: rows `first` up to (not including) `last`. */
export interface RowRange {
  readonly first: number;
  readonly last: number;
}

export interface GridMeasure {
  /** Cards per row. */
  readonly columns: number;
  /** One row's height with the gap below it, in pixels. */
  readonly rowHeight: number;
  /** Where the scroll area's visible part starts, measured from the grid's top (negative above it). */
  readonly viewTop: number;
  readonly viewHeight: number;
}

/** Rows drawn beyond each edge of the visible part, so a quick scroll still finds cards there. */
export const OVERSCAN_ROWS = 3;

/**
 * The rows of `count` cards that lie within the visible part or `overscan` rows of it. A grid
 * not measured yet (no width, rows or visible part) is drawn whole.
 */
export function visibleRows(count: number, measure: GridMeasure | null, overscan = OVERSCAN_ROWS): RowRange {
  const rows = measure && measure.columns > 0 ? Math.ceil(count / measure.columns) : 0;
  if (!measure || measure.columns <= 0 || measure.rowHeight <= 0 || measure.viewHeight <= 0) {
    return { first: 0, last: measure && measure.columns > 0 ? rows : count };
  }
  const top = Math.floor(measure.viewTop / measure.rowHeight) - overscan;
  const bottom = Math.ceil((measure.viewTop + measure.viewHeight) / measure.rowHeight) + overscan;
  const first = Math.min(Math.max(top, 0), rows);
  return { first, last: Math.min(Math.max(bottom, first), rows) };
}
