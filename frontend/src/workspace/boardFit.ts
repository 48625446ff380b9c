/** Padding around the board: 10 px each side, 8 px above and below. */
const SIDE_PADDING = 20;
const END_PADDING = 16;
/** The row of navigation buttons under the board with its top margin. */
const CONTROLS = 34;
/** Kept under the board for the evaluation bar and a few rows of the move list. */
const BELOW_BOARD = 150;
/** Never smaller than this, even in a very short window: the board stays usable and the column scrolls. */
export const SMALLEST_BOARD = 160;

/**
 * The board's width (and height) in a column of the given size: as large as the column's
 * width allows, leaving room for the controls and the move list below; null until measured.
 */
export function fittedBoardSize(columnWidth: number, columnHeight: number): number | null {
  if (columnWidth <= 0 || columnHeight <= 0) return null;
  const byWidth = columnWidth - SIDE_PADDING;
  const byHeight = columnHeight - END_PADDING - CONTROLS - BELOW_BOARD;
  return Math.max(SMALLEST_BOARD, Math.floor(Math.min(byWidth, byHeight)));
}
