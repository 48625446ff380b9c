import { useEffect, useRef } from 'react';
import { useHandFocusOnLeave } from '../dialogs';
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
  useEffect(() => first.current?.focus({ preventScroll: true }), []);
  useHandFocusOnLeave(root, returnFocus, { preventScroll: true });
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
