import { memo, useMemo } from 'react';
import { ChessboardDnDProvider, SparePiece } from 'react-chessboard';
import { TouchBackend } from 'react-dnd-touch-backend';
import type { Orientation } from '../store/types';
import { usableFen } from './boardPosition';
import { drawnSquares, type DrawnSquare } from './boardSquares';
import { DRAG_CONTEXT, DRAG_OPTIONS } from './dragContext';
import './board.css';

interface StaticBoardProps {
  fen: string;
  orientation?: Orientation;
  /** The board's width in pixels. */
  width: number;
}

/**
 * A position to look at, never to play on: the coach board's squares, pieces and coordinates
 * without its moves, arrows or drags. A new position draws again only the squares it changes.
 */
export function StaticBoard({ fen, orientation = 'white', width }: StaticBoardProps) {
  const squares = useMemo(() => drawnSquares(usableFen(fen), orientation), [fen, orientation]);
  const size = width / 8;
  return (
    // The widget's pieces need the drag context of the page's boards, though these are never dragged.
    <ChessboardDnDProvider backend={TouchBackend} context={DRAG_CONTEXT} options={DRAG_OPTIONS}>
      <div className="static-board" style={{ width, height: width, fontSize: width / 48 }}>
        {squares.map((square) => (
          <Square key={square.square} {...square} size={size} />
        ))}
      </div>
    </ChessboardDnDProvider>
  );
}

const Square = memo(function Square({ square, light, piece, rank, file, size }: DrawnSquare & { size: number }) {
  return (
    <div className={light ? 'static-board__square static-board__square--light' : 'static-board__square'} data-square={square}>
      {piece && <SparePiece piece={piece as never} width={size} dndId="static-board" />}
      {rank && <span className="static-board__rank">{rank}</span>}
      {file && <span className="static-board__file">{file}</span>}
    </div>
  );
});
