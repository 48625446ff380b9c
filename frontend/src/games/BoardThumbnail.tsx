import { memo, useEffect, useRef, useState } from 'react';
import type { Game } from '../api/wire';
import { DARK_SQUARES_PATH, placedPieces } from './thumbnailPicture';
import { cachedThumbnailFen, loadThumbnailFen } from './thumbnailPositions';
import { useSeenOnce } from './useSeenOnce';

export interface BoardThumbnailProps {
  game: Game;
  size: number;
  orientation: 'white' | 'black';
}

/** The game's final position, fetched when the card first comes near the visible area. */
export function BoardThumbnail({ game, size, orientation }: BoardThumbnailProps) {
  const [fen, setFen] = useState(() => cachedThumbnailFen(game.id));
  const frame = useRef<HTMLDivElement>(null);
  const near = useSeenOnce(frame, { rootMargin: '200px', skip: fen !== undefined });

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
      ) : (
        <ThumbnailBoard fen={fen} orientation={orientation} />
      )}
    </div>
  );
}

/**
 * A still picture of a position: squares and piece glyphs in one small SVG. A library shows
 * hundreds of these, so none of them carries the interactive board's widgets and listeners.
 */
const ThumbnailBoard = memo(function ThumbnailBoard({ fen, orientation }: { fen: string; orientation: 'white' | 'black' }) {
  return (
    <svg className="board-thumbnail__board" viewBox="0 0 8 8" width="100%" height="100%" aria-hidden>
      <rect width="8" height="8" fill="var(--sq-light)" />
      <path d={DARK_SQUARES_PATH} fill="var(--sq-dark)" />
      {placedPieces(fen, orientation).map((piece) => (
        <text
          key={piece.x * 8 + piece.y}
          x={piece.x + 0.5}
          y={piece.y + 0.82}
          className={piece.white ? 'board-thumbnail__piece board-thumbnail__piece--white' : 'board-thumbnail__piece'}
        >
          {piece.glyph}
        </text>
      ))}
    </svg>
  );
});
