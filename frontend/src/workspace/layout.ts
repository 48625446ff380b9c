export type LayoutMode = 'narrow' | 'medium' | 'wide';

export const MEDIUM_MIN_WIDTH = 520;
export const WIDE_MIN_WIDTH = 800;

/** The arrangement for a workspace width; 0 (not measured yet) counts as narrow. */
export function layoutMode(width: number): LayoutMode {
  if (width < MEDIUM_MIN_WIDTH) return 'narrow';
  return width >= WIDE_MIN_WIDTH ? 'wide' : 'medium';
}

export const INITIAL_LEFT_WIDTH = 285;
const MIN_LEFT = 160;
const MIN_BOARD = 200;
const MIN_RIGHT = 200;
/** Room taken by the two dividers. */
const DIVIDERS = 8;
/** Share of the width the conversation takes until its divider is dragged. */
export const DEFAULT_RIGHT_SHARE = 0.38;

export interface ColumnWidths {
  left: number;
  /** Null until the user drags the second divider. */
  right: number | null;
}

const rightOf = (widths: ColumnWidths, total: number) => widths.right ?? DEFAULT_RIGHT_SHARE * total;

/** The analysis column after its divider moved by dx: at least 160, leaving the board 200. */
export function dragLeftDivider(widths: ColumnWidths, dx: number, total: number): ColumnWidths {
  const left = Math.max(MIN_LEFT, Math.min(widths.left + dx, total - MIN_BOARD - rightOf(widths, total) - DIVIDERS));
  return { ...widths, left };
}

/** The conversation column after its divider moved by dx: at least 200, leaving the board 200. */
export function dragRightDivider(widths: ColumnWidths, dx: number, total: number): ColumnWidths {
  const right = Math.max(MIN_RIGHT, Math.min(rightOf(widths, total) - dx, total - widths.left - MIN_BOARD - DIVIDERS));
  return { ...widths, right };
}

/** Below this width the analysis column shows one panel at a time. */
export const SIDE_PANEL_TABS_BELOW = 400;
