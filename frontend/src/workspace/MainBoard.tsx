import { useMemo, useRef } from 'react';
import { AnalysisBoard, StaticBoard, type Arrow } from '../board';
import { FileActions } from '../clipboard';
import { useAppStore } from '../store';
import { usePointerValue, type PointerValue } from './pointerValue';

/** The board's width until its column has been measured. */
export const MAIN_BOARD_MAX_WIDTH = 240;
const HOVER_ARROW_COLOR = 'rgba(120,180,255,0.95)';

/** The arrow of a candidate move under the pointer ("e2e4": e2 to e4). */
export function hoverArrowsOf(uci: string | null): Arrow[] {
  return uci && uci.length >= 4 ? [{ from: uci.slice(0, 2), to: uci.slice(2, 4), color: HOVER_ARROW_COLOR }] : [];
}

interface MainBoardProps {
  /** The candidate move under the pointer, drawn as an arrow. */
  hoverMove: PointerValue<string | null>;
  /** A position laid over the board without moving it; none shows the board itself. */
  previewFen?: PointerValue<string | null>;
  /** The board's width fitted to its column (see `fittedBoardSize`); null until the column is measured. */
  size: number | null;
}

/** The interactive coach board, with an optional preview of another position over it. */
export function MainBoard({ hoverMove, previewFen, size }: MainBoardProps) {
  const uci = usePointerValue(hoverMove);
  const hoverArrows = useMemo(() => hoverArrowsOf(uci), [uci]);
  const width = size ?? MAIN_BOARD_MAX_WIDTH;
  return (
    <div className="main-board" style={{ maxWidth: width }}>
      <AnalysisBoard boardMaxWidth={width} boardWidth={size ?? undefined} hoverArrows={hoverArrows} controlsExtra={<FileActions />} />
      {previewFen && <PreviewBoard value={previewFen} width={width} />}
    </div>
  );
}

/**
 * The hovered position over the main board. Once shown it stays mounted and is only hidden,
 * so moving the pointer along the move list redraws only the squares that change. Nothing is
 * played on it: a plain drawing of the position, much lighter than the coach board's widget.
 */
function PreviewBoard({ value, width }: { value: PointerValue<string | null>; width: number }) {
  const hovered = usePointerValue(value);
  const orientation = useAppStore((state) => state.boardState?.orientation ?? 'white');
  const boardFen = useAppStore((state) => state.boardState?.fen ?? null);
  // Hovering the move the board already shows (as after clicking it in the move list) previews
  // nothing: laying the same position over the board would only hide its last-move ring.
  const fen = hovered && hovered !== boardFen ? hovered : null;
  // The last position shown, kept on the hidden board; not state, since hiding needs no redraw of its own.
  const lastFen = useRef<string | null>(null);
  if (fen) lastFen.current = fen;
  const shown = fen ?? lastFen.current;
  if (!shown) return null;
  return (
    <div
      className={fen ? 'main-board__preview' : 'main-board__preview main-board__preview--hidden'}
      data-testid={fen ? 'preview-board' : undefined}
    >
      <StaticBoard fen={shown} orientation={orientation} width={width} />
    </div>
  );
}
