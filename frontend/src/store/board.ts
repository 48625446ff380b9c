import { EMPTY_MOVE_TREE, fenKey, parsePgnToTree } from '../chess';
import type { BoardState, FoundationActions, StoreGet, StoreSet } from './types';

/** Gives a board state its move tree: from its PGN text, else the empty tree; an existing tree is kept. */
export function normaliseBoardState(board: BoardState): BoardState {
  if (board.moveTree) return board;
  if (board.pgn) return { ...board, moveTree: parsePgnToTree(board.pgn) };
  return { ...board, moveTree: EMPTY_MOVE_TREE };
}

export function boardActions(
  set: StoreSet,
  get: StoreGet,
): Pick<FoundationActions, 'setBoardState' | 'setFenReadiness' | 'getFenReadiness'> {
  return {
    setBoardState: (board) => set({ boardState: normaliseBoardState(board) }),

    setFenReadiness(fen, value) {
      const key = fenKey(fen);
      const cache = get().fenReadinessCache;
      // A full analysis is never downgraded by a later quick one.
      if (cache[key] === 'full_done' && value === 'quick_done') return;
      set({ fenReadinessCache: { ...cache, [key]: value } });
    },

    getFenReadiness: (fen) => get().fenReadinessCache[fenKey(fen)] ?? null,
  };
}
