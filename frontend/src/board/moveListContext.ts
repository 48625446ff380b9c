import { createContext, useContext, type MouseEvent } from 'react';
import type { KeyPosition } from '../api/wire/analysis';
import type { MoveRef, TreeIndex } from './moveListModel';

/** What a move cell does with the mouse; stable for the list's lifetime so cells can skip redraws. */
export interface MoveHandlers {
  enter(move: MoveRef): void;
  leave(): void;
  click(move: MoveRef): void;
  menu(event: MouseEvent, move: MoveRef): void;
}

/** What the parts of one move list draw from: changes when the tree, the point or a fold changes. */
export interface MoveListView {
  index: TreeIndex;
  activeNodeId: number;
  /** Index of the active move in its node; −1 at the node's start. */
  activeMoveIndex: number;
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

export function isActive(view: MoveListView, move: MoveRef): boolean {
  return move.nodeId === view.activeNodeId && move.moveIndex === view.activeMoveIndex;
}
