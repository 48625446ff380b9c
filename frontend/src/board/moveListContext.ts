import { createContext, useCallback, useContext, useSyncExternalStore, type MouseEvent } from 'react';
import type { KeyPosition } from '../api/wire/analysis';
import { useAppStore } from '../store';
import type { MoveRef, TreeIndex } from './moveListModel';

/** What a move cell does with the mouse and keys; stable for the list's lifetime so cells can skip redraws. */
export interface MoveHandlers {
  enter(move: MoveRef): void;
  leave(): void;
  click(move: MoveRef): void;
  menu(event: MouseEvent, move: MoveRef): void;
  /** The menu opened from the keyboard, under the move's cell. */
  menuBelow(cell: HTMLElement, move: MoveRef): void;
}

/**
 * What the parts of one move list draw from: changes when the tree or a fold changes, never on
 * a step, so a step redraws only the cells whose active state changed (`useIsActive`).
 */
export interface MoveListView {
  index: TreeIndex;
  collapsed: ReadonlySet<number>;
  toggle(nodeId: number): void;
  /** Error key positions by half-move, for the root line's marks. */
  keyMarks: ReadonlyMap<number, KeyPosition>;
}

export const MoveHandlersContext = createContext<MoveHandlers | null>(null);
export const MoveListViewContext = createContext<MoveListView | null>(null);

export function useMoveHandlers(): MoveHandlers {
  const handlers = useContext(MoveHandlersContext);
  if (!handlers) throw new Error('move cell outside a move list');
  return handlers;
}

export function useMoveListView(): MoveListView {
  const view = useContext(MoveListViewContext);
  if (!view) throw new Error('move list part outside a move list');
  return view;
}

/** The board's point as the list counts it: a node and the index of its active move (−1 at its start). */
export function activePoint(state: ReturnType<typeof useAppStore.getState>): { nodeId: number; moveIndex: number } {
  return { nodeId: state.boardState?.activeNodeId ?? 0, moveIndex: (state.boardState?.activeMoveIndex ?? 0) - 1 };
}

type AppState = ReturnType<typeof useAppStore.getState>;

const pointKey = (nodeId: number, moveIndex: number) => `${nodeId}:${moveIndex}`;
const activeKey = (state: AppState) => {
  const point = activePoint(state);
  return pointKey(point.nodeId, point.moveIndex);
};

/**
 * The cells waiting on the board's point, by the move they show. One subscription to the store
 * follows the point and wakes only the cells of the move it leaves and the move it reaches: a
 * step costs two cells' checks, not one for every move of the list on every change of the store.
 */
const waiting = new Map<string, Set<() => void>>();
let stopFollowing: (() => void) | null = null;

function waitForPoint(key: string, wake: () => void): () => void {
  let cells = waiting.get(key);
  if (!cells) waiting.set(key, (cells = new Set()));
  cells.add(wake);
  if (!stopFollowing) {
    let followedKey = activeKey(useAppStore.getState());
    stopFollowing = useAppStore.subscribe((state) => {
      const next = activeKey(state);
      if (next === followedKey) return;
      const left = followedKey;
      followedKey = next;
      for (const cell of [...(waiting.get(left) ?? []), ...(waiting.get(next) ?? [])]) cell();
    });
  }
  return () => {
    cells.delete(wake);
    if (cells.size === 0) waiting.delete(key);
    if (waiting.size === 0 && stopFollowing) {
      stopFollowing();
      stopFollowing = null;
    }
  };
}

/** Whether the board stands on this move; a cell redraws only when this answer changes. */
export function useIsActive(move: MoveRef): boolean {
  const key = pointKey(move.nodeId, move.moveIndex);
  const subscribe = useCallback((wake: () => void) => waitForPoint(key, wake), [key]);
  return useSyncExternalStore(subscribe, () => activeKey(useAppStore.getState()) === key);
}
