import { create } from 'zustand';
import type { TreePoint } from '../chess';

/** The continuation chosen with ↑ / ↓ at one point of the board; → enters it. */
export interface ContinuationChoice {
  /** The point the choice was made at; it lapses when the board leaves it. */
  readonly at: TreePoint | null;
  readonly index: number;
  /** The first move of the chosen continuation, which the move list marks. */
  readonly chosen: TreePoint | null;
  choose(at: TreePoint, index: number, chosen: TreePoint): void;
  clear(): void;
}

export const useContinuationChoice = create<ContinuationChoice>()((set) => ({
  at: null,
  index: 0,
  chosen: null,
  choose: (at, index, chosen) => set({ at, index, chosen }),
  clear: () => set((state) => (state.at ? { at: null, index: 0, chosen: null } : state)),
}));

/** Whether the move list's move (`nodeId`, `moveIndex`) is the chosen continuation. */
export function useIsChosen(nodeId: number, moveIndex: number): boolean {
  return useContinuationChoice((s) => s.chosen !== null && s.chosen.nodeId === nodeId && s.chosen.moveIndex === moveIndex);
}
