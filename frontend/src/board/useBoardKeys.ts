import { useEffect, useRef, useState } from 'react';
import type { TreePoint } from '../chess';
import { useAppStore } from '../store';
import { useContinuationChoice } from './continuationChoice';
import { keysBelongTo } from '../dialogs';
import { noteKeyUp, noteStepKeyDown } from './heldKeys';
import { continuations, keyAction } from './keyboardMap';

export interface BoardKeyOptions {
  /** Shows or hides the analysis side; absent where the layout has none. */
  onToggleAnalysis?: () => void;
}

/** A navigating key, once the board has shown the last step. */
type PendingStep = () => void;

/**
 * The board's keyboard: arrows, Home and End move through the tree, `f` flips, `x` toggles the
 * analysis side and `?` the shortcut list, whenever the focus is not in a text field or a dialog.
 * Steps are taken at most one per display frame: a held key's repeats that arrive while the
 * last step is still being drawn are dropped, so holding → never piles up work. Returns
 * whether the shortcut list is shown, and a way to close it.
 */
export function useBoardKeys({ onToggleAnalysis }: BoardKeyOptions): { helpShown: boolean; closeHelp(): void } {
  const [helpShown, setHelpShown] = useState(false);
  const toggleAnalysis = useRef(onToggleAnalysis);
  toggleAnalysis.current = onToggleAnalysis;

  useEffect(() => {
    let drawing = false;
    let queued: PendingStep | null = null;
    let frame = 0;
    const afterFrame = () => {
      frame = 0;
      drawing = false;
      const step = queued;
      queued = null;
      if (step) take(step);
    };
    const take = (step: PendingStep) => {
      drawing = true;
      step();
      frame = requestAnimationFrame(afterFrame);
    };

    const goTo = (point: TreePoint) => {
      useAppStore.getState().navigateToMove(point.nodeId, point.moveIndex);
      followFocus();
    };

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.key === 'Escape') {
        setHelpShown(false);
        return;
      }
      if (keysBelongTo(document.activeElement)) return;
      useAppStore.getState().settleMoveTree();
      const board = useAppStore.getState().boardState;
      const tree = board?.moveTree;
      if (!board || !tree) return;
      const here = { nodeId: board.activeNodeId, moveIndex: board.activeMoveIndex - 1 };
      const choice = useContinuationChoice.getState();
      const chosen = choice.at && choice.at.nodeId === here.nodeId && choice.at.moveIndex === here.moveIndex ? choice.index : 0;
      const action = keyAction(event.key, tree, here.nodeId, here.moveIndex, chosen);
      if (!action) return;
      event.preventDefault();
      switch (action.kind) {
        case 'go': {
          noteStepKeyDown();
          const step = () => goTo(action.point);
          if (!drawing) take(step);
          // A held key's repeats wait for nothing; a separate press is kept for the next frame.
          else if (!event.repeat) queued = step;
          return;
        }
        case 'choose':
          choice.choose(here, action.index, continuations(tree, here.nodeId, here.moveIndex)[action.index]);
          return;
        case 'flip':
          useAppStore.getState().flipBoard();
          return;
        case 'toggle-analysis':
          toggleAnalysis.current?.();
          return;
        case 'help':
          setHelpShown((shown) => !shown);
      }
    };

    // A choice made at one point lapses as soon as the board leaves it.
    const unsubscribe = useAppStore.subscribe((state, previous) => {
      const a = state.boardState;
      const b = previous.boardState;
      if (a?.activeNodeId !== b?.activeNodeId || a?.activeMoveIndex !== b?.activeMoveIndex || a?.moveTree !== b?.moveTree) {
        useContinuationChoice.getState().clear();
      }
    });
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', noteKeyUp);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      document.removeEventListener('keyup', noteKeyUp);
      noteKeyUp();
      unsubscribe();
      if (frame) cancelAnimationFrame(frame);
    };
  }, []);

  return { helpShown, closeHelp: () => setHelpShown(false) };
}

/** With the focus on a move of the list, the focus follows the board to the new active move. */
function followFocus() {
  const focused = document.activeElement;
  if (!focused?.closest('[data-testid="move-list"]')) return;
  requestAnimationFrame(() => {
    const active = focused.closest('[data-testid="move-list"]')?.querySelector<HTMLElement>('.move-list-move.active');
    active?.focus({ preventScroll: true });
  });
}
