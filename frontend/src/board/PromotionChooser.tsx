import { useEffect, useLayoutEffect, useRef } from 'react';
import { PROMOTION_PIECES, type PromotionPiece } from './moveEntry';

const SYMBOLS: Record<'w' | 'b', Record<PromotionPiece, string>> = {
  w: { q: '♕', r: '♖', b: '♗', n: '♘' },
  b: { q: '♛', r: '♜', b: '♝', n: '♞' },
};

interface Props {
  color: 'w' | 'b';
  onChoose(piece: PromotionPiece): void;
  onCancel(): void;
  /** Takes the focus when the chooser closes with the focus on one of its pieces. */
  returnFocus(): HTMLElement | null;
}

/** The four pieces a pawn can become, over the board; a click beside them or Escape cancels. */
export function PromotionChooser({ color, onChoose, onCancel, returnFocus }: Props) {
  const first = useRef<HTMLButtonElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const latestReturn = useRef(returnFocus);
  latestReturn.current = returnFocus;
  useEffect(() => first.current?.focus({ preventScroll: true }), []);
  // Before the pieces leave the page, which would hand the focus to its body.
  useLayoutEffect(() => {
    const chooser = root.current;
    return () => {
      if (chooser?.contains(document.activeElement)) latestReturn.current()?.focus({ preventScroll: true });
    };
  }, []);
  return (
    <div className="promotion-chooser" ref={root} onMouseDown={(event) => event.target === event.currentTarget && onCancel()}>
      <div className="promotion-chooser__pieces" role="group" aria-label="Promote to">
        {PROMOTION_PIECES.map(([piece, name], i) => (
          <button
            key={piece}
            ref={i === 0 ? first : undefined}
            type="button"
            className="promotion-chooser__piece"
            title={name}
            aria-label={name}
            onClick={() => onChoose(piece)}
          >
            {SYMBOLS[color][piece]}
          </button>
        ))}
      </div>
    </div>
  );
}
