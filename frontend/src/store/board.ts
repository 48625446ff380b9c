import { EMPTY_MOVE_TREE, fenKey, parsePgnToTree, pgnTreeSteps, type MoveTree } from '../chess';
import { withPointAtPosition } from './shownPoint';
import type { AppState, BoardState, FoundationActions, StoreGet, StoreSet, StoreSubscribe } from './types';

/** Gives a board state its move tree: from its PGN text, else the empty tree; an existing tree is kept. */
export function normaliseBoardState(board: BoardState): BoardState {
  if (board.moveTree) return board;
  if (board.pgn) return { ...board, moveTree: parsePgnToTree(board.pgn) };
  return { ...board, moveTree: EMPTY_MOVE_TREE };
}

/** How long one slice of a deferred tree's building may hold the page. */
const SLICE_MS = 6;

/**
 * A deferred tree is read once the board's first look is over: the page's thread then draws the
 * workspace and takes the position's first evaluation in without the tree's slices between
 * them. It is read at the latest this long after it was deferred (an evaluation that is late or
 * never comes), and at once whenever something needs it.
 */
export const TREE_AFTER_FIRST_LOOK_MAX_MS = 1_000;

/** The board shows its position's evaluation, or the position's analysis has answered. */
const firstLookOver = (s: AppState) => s.stockfishResult !== null || s.readiness === 'quick_done' || s.readiness === 'full_done';

/**
 * Calls `start` once `ready(state)` holds, or after `ms`; the returned function calls off the
 * wait, or what `start` began (the function it returned).
 */
function whenReady(get: StoreGet, subscribe: StoreSubscribe, ready: (s: AppState) => boolean, ms: number, start: () => () => void): () => void {
  if (ready(get())) return start();
  let cancelStarted: (() => void) | null = null;
  const begin = () => {
    unsubscribe();
    clearTimeout(timer);
    cancelStarted = start();
  };
  const unsubscribe = subscribe((state) => {
    if (cancelStarted === null && ready(state)) begin();
  });
  const timer = setTimeout(begin, ms);
  return () => {
    if (cancelStarted) return cancelStarted();
    unsubscribe();
    clearTimeout(timer);
  };
}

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

/** Runs `work` as a task after the next frame has been drawn (at once as a task where there are no frames). */
function afterNextFrame(work: () => void): () => void {
  if (typeof requestAnimationFrame === 'undefined') return nextTask(work);
  let cancelTask: (() => void) | null = null;
  const frame = requestAnimationFrame(() => {
    cancelTask = nextTask(work);
  });
  return () => {
    cancelAnimationFrame(frame);
    cancelTask?.();
  };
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
  subscribe: StoreSubscribe,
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
        if (board) set({ boardState: withPointAtPosition({ ...board, moveTree: step.value }) });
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
      // The first slice runs once the caller has put the board in the store (with the analysis of
      // the position before it reset) and the board's first look is over.
      b.cancel = nextTask(() => {
        // Read after the frame that draws the first look, not between its update and its drawing.
        b.cancel = whenReady(get, subscribe, firstLookOver, TREE_AFTER_FIRST_LOOK_MAX_MS, () => afterNextFrame(() => slice(b)));
      });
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
