import { useCallback, useEffect, useMemo, useState } from 'react';
import type { Square } from 'react-chessboard/dist/chessboard/types';
import { entryMoveSan, legalTargets, needsPromotionChoice, type PromotionPiece } from './moveEntry';

const NO_SQUARES: readonly string[] = [];

/** A move waiting for the piece its pawn becomes. */
export interface PendingPromotion {
  readonly from: string;
  readonly to: string;
}

export interface MoveEntry {
  /** The square of the piece picked up by a click, and where it can go. */
  selected: string | null;
  targets: readonly string[];
  promotion: PendingPromotion | null;
  onSquareClick(square: Square): void;
  onPieceDrop(from: Square, to: Square): boolean;
  choosePromotion(piece: PromotionPiece): void;
  cancel(): void;
}

/**
 * Moves entered on a board, by dragging or by clicking a piece and then one of its target
 * squares. A pawn reaching the last rank waits for the chooser; Escape, or a click on no
 * target, cancels. Only the position's side to move can be picked up.
 */
export function useMoveEntry(fen: string, onPlayMove: ((san: string) => void) | undefined): MoveEntry {
  const [selected, setSelected] = useState<string | null>(null);
  const [promotion, setPromotion] = useState<PendingPromotion | null>(null);
  const targets = useMemo(() => (selected ? legalTargets(fen, selected) : NO_SQUARES), [fen, selected]);

  const cancel = useCallback(() => {
    setSelected(null);
    setPromotion(null);
  }, []);
  // A new position (a step, a move elsewhere) drops whatever was being entered in the old one.
  useEffect(cancel, [fen, cancel]);
  useEffect(() => {
    if (!selected && !promotion) return;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && cancel();
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [selected, promotion, cancel]);

  const play = (from: string, to: string, piece?: PromotionPiece): boolean => {
    const san = entryMoveSan(fen, from, to, piece);
    if (san === null || !onPlayMove) return false;
    onPlayMove(san);
    return true;
  };
  const enter = (from: string, to: string): boolean => {
    setSelected(null);
    if (!onPlayMove) return false;
    if (needsPromotionChoice(fen, from, to)) {
      setPromotion({ from, to });
      return false; // the pawn goes back until a piece is chosen
    }
    return play(from, to);
  };

  return {
    selected,
    targets,
    promotion,
    onSquareClick(square) {
      if (promotion || !onPlayMove) return;
      if (selected && targets.includes(square)) {
        enter(selected, square);
        return;
      }
      setSelected(square !== selected && legalTargets(fen, square).length > 0 ? square : null);
    },
    onPieceDrop: (from, to) => Boolean(to) && enter(from, to),
    choosePromotion(piece) {
      if (!promotion) return;
      setPromotion(null);
      play(promotion.from, promotion.to, piece);
    },
    cancel,
  };
}
