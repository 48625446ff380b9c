import { updateCoachingSession } from '../api/endpoints';
import {
  EMPTY_MOVE_TREE,
  cutTreeAfter,
  fenKey,
  makeMainLine,
  moveInfoAt,
  playMoveAt,
  positionAt,
  removeVariation,
  rootFenFromPgn,
  type MoveTree,
} from '../chess';
import { normaliseBoardState } from '../store/board';
import { withPointAtPosition } from '../store/shownPoint';
import type { AppState, BoardActions, BoardState, StoreGet, StoreSet } from '../store/types';

/** The position and last move at a point; null when the root position cannot be loaded. */
function pointOf(tree: MoveTree, pgn: string | undefined, nodeId: number, moveIndex: number) {
  let fen: string;
  try {
    fen = positionAt(tree, nodeId, moveIndex, rootFenFromPgn(pgn));
  } catch {
    return null;
  }
  return { fen, lastMove: moveInfoAt(tree, nodeId, moveIndex) ?? undefined };
}

/** The board moved to (nodeId, moveIndex) of `tree`, with the analysis fields that follow the position. */
function movedBoard(state: AppState, board: BoardState, tree: MoveTree, nodeId: number, moveIndex: number): Partial<AppState> | null {
  const point = pointOf(tree, board.pgn, nodeId, moveIndex);
  if (!point) return null;
  const update: Partial<AppState> = {
    boardState: { ...board, moveTree: tree, fen: point.fen, activeNodeId: nodeId, activeMoveIndex: moveIndex + 1, lastMove: point.lastMove },
    readiness: state.getFenReadiness(point.fen) ?? 'pending',
  };
  if (fenKey(point.fen) !== fenKey(board.fen)) {
    // A position seen before shows its results at once; others start empty.
    const seen = state.positionResultCache[fenKey(point.fen)];
    update.stockfishResult = seen?.stockfish ?? null;
    update.positionFeatures = seen?.features ?? null;
  }
  return update;
}

/**
 * The board after a deletion. The highlight follows the new point: the move that led to it,
 * or none at a line's start, so it never names a move the list no longer shows.
 */
function prunedBoard(board: BoardState, tree: MoveTree, nodeId: number, moveIndex: number): Partial<AppState> | null {
  const point = pointOf(tree, board.pgn, nodeId, moveIndex);
  if (!point) return null;
  return {
    boardState: { ...board, moveTree: tree, fen: point.fen, activeNodeId: nodeId, activeMoveIndex: moveIndex + 1, lastMove: point.lastMove },
  };
}

export function boardMoveActions(set: StoreSet, get: StoreGet): BoardActions {
  // Every change to the tree or the point on it starts from the whole tree.
  const settled = () => {
    get().settleMoveTree();
    return get();
  };
  return {
    navigateToMove(nodeId, moveIndex) {
      const state = settled();
      const board = state.boardState;
      if (!board?.moveTree) return;
      const update = movedBoard(state, board, board.moveTree, nodeId, moveIndex);
      if (update) set(update);
    },

    playMove(san) {
      const state = settled();
      const board = state.boardState;
      if (!board) return;
      let played;
      try {
        played = playMoveAt(board.moveTree ?? EMPTY_MOVE_TREE, board.activeNodeId, board.activeMoveIndex - 1, san, rootFenFromPgn(board.pgn));
      } catch {
        return; // the root position cannot be loaded
      }
      if (!played) return;
      const update = movedBoard(state, board, played.newTree, played.newNodeId, played.newMoveIndex);
      if (update) set(update);
    },

    deleteMoveFromHere(nodeId, moveIndex) {
      const board = settled().boardState;
      if (!board?.moveTree) return;
      const cut = cutTreeAfter(board.moveTree, nodeId, moveIndex);
      const update = prunedBoard(board, cut.newTree, cut.newActiveNodeId, cut.newActiveMoveIndex);
      if (update) set(update);
    },

    deleteMoveVariation(nodeId) {
      const board = settled().boardState;
      if (!board?.moveTree) return;
      const removed = removeVariation(board.moveTree, nodeId);
      const update = prunedBoard(board, removed.newTree, removed.newActiveNodeId, removed.newActiveMoveIndex);
      if (update) set(update);
    },

    promoteToMainLine(nodeId) {
      const board = settled().boardState;
      if (!board?.moveTree) return;
      const { newTree, mapPoint } = makeMainLine(board.moveTree, nodeId);
      if (newTree === board.moveTree) return;
      const point = mapPoint({ nodeId: board.activeNodeId, moveIndex: board.activeMoveIndex - 1 });
      // The same position under another name: the analysis of it stands.
      const update = prunedBoard(board, newTree, point.nodeId, point.moveIndex);
      if (update) set(update);
    },

    flipBoard() {
      const { boardState: board, coachingSessionId } = get();
      if (!board) return;
      const orientation = board.orientation === 'white' ? 'black' : 'white';
      set({ boardState: { ...board, orientation } });
      // The local flip stands whatever the service answers.
      if (coachingSessionId) updateCoachingSession(coachingSessionId, { board_orientation: orientation }).catch(() => undefined);
    },

    restoreBoardSnapshot(snapshot) {
      const current = settled().boardState;
      const moveTree = current?.moveTree ?? snapshot.moveTree;
      const pgn = current?.moveTree ? current.pgn : snapshot.pgn;
      const lastMove = moveTree ? (moveInfoAt(moveTree, snapshot.activeNodeId, snapshot.activeMoveIndex - 1) ?? undefined) : snapshot.lastMove;
      set({ boardState: withPointAtPosition(normaliseBoardState({ ...snapshot, moveTree, pgn, lastMove })) });
    },
  };
}
