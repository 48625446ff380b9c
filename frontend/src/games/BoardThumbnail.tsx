import { memo, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Game } from '../api/wire';
import { useAppStore } from '../store';
import { drawThumbnail, placedPieces } from './thumbnailPicture';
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
        <ThumbnailBoard fen={fen} orientation={orientation} size={size} />
      )}
    </div>
  );
}

/**
 * A still picture of a position, drawn once into a canvas of the thumbnail's size. A library
 * shows hundreds of these: none carries the interactive board's widgets and listeners, and
 * scrolling copies each picture instead of drawing its squares and glyphs again.
 */
const ThumbnailBoard = memo(function ThumbnailBoard({ fen, orientation, size }: { fen: string; orientation: 'white' | 'black'; size: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  // The squares' colours come from the theme: a new theme draws the picture again.
  const theme = useAppStore((state) => state.theme);
  const pixels = Math.max(8, Math.round(size * (window.devicePixelRatio || 1)));
  useLayoutEffect(() => {
    const element = canvas.current;
    const pen = element?.getContext('2d');
    if (!element || !pen) return;
    const style = getComputedStyle(element);
    const colour = (name: string) => style.getPropertyValue(name).trim();
    drawThumbnail(pen, placedPieces(fen, orientation), pixels, { light: colour('--sq-light'), dark: colour('--sq-dark') });
  }, [fen, orientation, pixels, theme]);
  return <canvas ref={canvas} className="board-thumbnail__board" width={pixels} height={pixels} aria-hidden />;
});
