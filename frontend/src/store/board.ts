import { EMPTY_MOVE_TREE, fenKey, parsePgnToTree, pgnTreeSteps, type MoveTree } from '../chess';
import type { BoardState, FoundationActions, StoreGet, StoreSet } from './types';

/** Gives a board state its move tree: from its PGN text, else the empty tree; an existing tree is kept. */
export function normaliseBoardState(board: BoardState): BoardState {
  if (board.moveTree) return board;
  if (board.pgn) return { ...board, moveTree: parsePgnToTree(board.pgn) };
  return { ...board, moveTree: EMPTY_MOVE_TREE };
}

/** How long one slice of a deferred tree's building may hold the page. */
const SLICE_MS = 6;

/** Runs `work` as a task of its own, after what is already queued (a zero timeout may wait longer). */
function nextTask(work: () => void): () => void {
  if (typeof MessageChannel === 'undefined') {
    const timer = setTimeout(work, 0);
    return () => clearTimeout(timer);
  }
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    work();
  };
  channel.port2.postMessage(null);
  return () => channel.port1.close();
}

/** A move tree being built for the board state whose game text it reads. */
interface TreeBuild {
  readonly pgn: string;
  readonly steps: Generator<void, MoveTree | null, void>;
  cancel: (() => void) | null;
}

export function boardActions(
  set: StoreSet,
  get: StoreGet,
): Pick<FoundationActions, 'setBoardState' | 'deferMoveTree' | 'settleMoveTree' | 'setFenReadiness' | 'getFenReadiness'> {
  let build: TreeBuild | null = null;

  /** The store's board when it is the one `b` is for (same game text, no tree yet), else null. */
  const boardAwaiting = (b: TreeBuild) => {
    const board = get().boardState;
    return board && board.moveTree === null && board.pgn === b.pgn ? board : null;
  };

  const stop = () => {
    build?.cancel?.();
    build = null;
  };

  /** Reads on until the tree is done (and given to its board) or `deadline` passes; true when done. */
  const advance = (b: TreeBuild, deadline: number) => {
    for (;;) {
      const step = b.steps.next();
      if (step.done) {
        build = null;
        const board = boardAwaiting(b);
        if (board) set({ boardState: { ...board, moveTree: step.value } });
        return true;
      }
      if (performance.now() >= deadline) return false;
    }
  };

  const slice = (b: TreeBuild) => {
    b.cancel = null;
    if (build !== b) return;
    if (!boardAwaiting(b)) return stop();
    if (!advance(b, performance.now() + SLICE_MS)) b.cancel = nextTask(() => slice(b));
  };

  return {
    setBoardState: (board) => {
      stop();
      set({ boardState: normaliseBoardState(board) });
    },

    deferMoveTree(board) {
      stop();
      if (board.moveTree || !board.pgn) return normaliseBoardState(board);
      const b: TreeBuild = { pgn: board.pgn, steps: pgnTreeSteps(board.pgn), cancel: null };
      build = b;
      // The first slice runs once the caller has put the board in the store and it is drawn.
      b.cancel = nextTask(() => slice(b));
      return { ...board, moveTree: null };
    },

    settleMoveTree() {
      const b = build;
      if (!b) return;
      b.cancel?.();
      if (!boardAwaiting(b)) return stop();
      advance(b, Infinity);
    },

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
