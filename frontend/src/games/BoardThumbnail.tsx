import { useEffect, useRef, useState } from 'react';
import { Chessboard } from 'react-chessboard';
import type { Game } from '../api/wire';
import { useFrameTurn } from '../board';
import { cachedThumbnailFen, loadThumbnailFen } from './thumbnailPositions';
import { useSeenOnce } from './useSeenOnce';

export interface BoardThumbnailProps {
  game: Game;
  size: number;
  orientation: 'white' | 'black';
}

const DARK_SQUARE = { backgroundColor: 'var(--sq-dark)' };
const LIGHT_SQUARE = { backgroundColor: 'var(--sq-light)' };
const BOARD_STYLE = { borderRadius: '6px', overflow: 'hidden' };

/** The game's final position, fetched when the card first comes near the visible area. */
export function BoardThumbnail({ game, size, orientation }: BoardThumbnailProps) {
  const [fen, setFen] = useState(() => cachedThumbnailFen(game.id));
  const frame = useRef<HTMLDivElement>(null);
  const near = useSeenOnce(frame, { rootMargin: '200px', skip: fen !== undefined });
  // A library scrolled quickly brings many cards at once: their boards are drawn in turn.
  const drawn = useFrameTurn(fen !== undefined);

  useEffect(() => {
    if (!near || fen !== undefined) return;
    let mounted = true;
    void loadThumbnailFen(game).then((position) => {
      if (mounted) setFen(position);
    });
    return () => {
      mounted = false;
    };
  }, [near, fen, game]);

  return (
    <div ref={frame} className="board-thumbnail" style={{ width: size, height: size }} data-fen={fen}>
      {fen === undefined ? (
        <div className="board-thumbnail__placeholder" style={{ fontSize: size * 0.35 }} aria-hidden>
          ♟
        </div>
      ) : !drawn ? null : (
        <Chessboard
          id={`thumb-${game.id}`}
          position={fen}
          boardWidth={size}
          boardOrientation={orientation}
          arePiecesDraggable={false}
          animationDuration={0}
          showBoardNotation={false}
          customBoardStyle={BOARD_STYLE}
          customDarkSquareStyle={DARK_SQUARE}
          customLightSquareStyle={LIGHT_SQUARE}
        />
      )}
    </div>
  );
}
