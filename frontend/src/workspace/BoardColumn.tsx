import { MoveList } from '../board';
import { useAppStore } from '../store';
import { fittedBoardSize } from './boardFit';
import { MainBoard } from './MainBoard';
import { EvalBarSlot, type Perspective } from './panels';
import type { PointerValue } from './pointerValue';
import { useElementSize } from './useElementSize';

interface BoardColumnProps {
  /** A right border (the medium layout); the wide layout has dividers instead. */
  bordered: boolean;
  hoverMove: PointerValue<string | null>;
  previewFen: PointerValue<string | null>;
  onPreviewFen(fen: string | null): void;
  perspective: Perspective;
}

/**
 * The board with its preview, the evaluation bar and the move list. The bar keeps its place from
 * the start ("Analyzing…"), so the list under it never moves when an evaluation comes or goes.
 */
export function BoardColumn({ bordered, hoverMove, previewFen, onPreviewFen, perspective }: BoardColumnProps) {
  const hasTree = useAppStore((state) => Boolean(state.boardState?.moveTree));
  // Measured as it is attached: the board is first drawn at its fitted size, never at a guess.
  const [columnRef, column, measured] = useElementSize<HTMLDivElement>({ atOnce: true });
  return (
    <div className={bordered ? 'board-column board-column--bordered' : 'board-column'} ref={columnRef}>
      <div className="board-column__top">
        {measured && <MainBoard hoverMove={hoverMove} previewFen={previewFen} size={fittedBoardSize(column.width, column.height)} />}
      </div>
      <div className="board-column__eval">
        <EvalBarSlot perspective={perspective} />
      </div>
      {hasTree && (
        <div className="board-column__moves">
          <MoveList layout="two-column" onHoverFen={onPreviewFen} />
        </div>
      )}
    </div>
  );
}
