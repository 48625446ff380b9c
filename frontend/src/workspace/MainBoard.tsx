import { AnalysisBoard, BoardView, type Arrow } from '../board';
import { useAppStore } from '../store';

export const MAIN_BOARD_MAX_WIDTH = 240;
const HOVER_ARROW_COLOR = 'rgba(120,180,255,0.95)';

/** The arrow of a candidate move under the pointer ("e2e4": e2 to e4). */
export function hoverArrowsOf(uci: string | null): Arrow[] {
  return uci && uci.length >= 4 ? [{ from: uci.slice(0, 2), to: uci.slice(2, 4), color: HOVER_ARROW_COLOR }] : [];
}

interface MainBoardProps {
  hoverMove: string | null;
  /** A position laid over the board without moving it; null shows the board itself. */
  previewFen?: string | null;
}

/** The interactive coach board, with an optional preview of another position over it. */
export function MainBoard({ hoverMove, previewFen = null }: MainBoardProps) {
  const orientation = useAppStore((state) => state.boardState?.orientation ?? 'white');
  return (
    <div className="main-board" style={{ maxWidth: MAIN_BOARD_MAX_WIDTH }}>
      <AnalysisBoard boardMaxWidth={MAIN_BOARD_MAX_WIDTH} hoverArrows={hoverArrowsOf(hoverMove)} />
      {previewFen && (
        <div className="main-board__preview" data-testid="preview-board">
          <BoardView fen={previewFen} orientation={orientation} showNav={false} boardMaxWidth={MAIN_BOARD_MAX_WIDTH} />
        </div>
      )}
    </div>
  );
}
