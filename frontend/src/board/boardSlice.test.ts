import { http, HttpResponse } from 'msw';
import { START_FEN, fenKey, type MoveTree } from '../chess';
import { useAppStore } from '../store';
import { TREE_AFTER_FIRST_LOOK_MAX_MS } from '../store/board';
import type { BoardState } from '../store/types';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { fenAfter, shape, treeOf } from '../test/trees';

setupAppTest();

const GAME = '1. e4 e5 2. Nf3 Nc6 3. Bb5 (3. Bc4 Bc5) 3... a6 4. Ba4 Nf6';

function boardOf(pgn: string, activeMoveIndex = 0, extra: Partial<BoardState> = {}): BoardState {
  return { fen: START_FEN, pgn, moveTree: treeOf(pgn), activeNodeId: 0, activeMoveIndex, orientation: 'white', ...extra };
}

const store = () => useAppStore.getState();
const board = () => store().boardState!;

describe('navigateToMove', () => {
  it('shows the point with its last move and the cached readiness', () => {
    store().setBoardState(boardOf(GAME));
    store().setFenReadiness(fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bc4'), 'full_done');
    store().navigateToMove(1, 0);
    expect(board()).toMatchObject({ fen: fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bc4'), activeNodeId: 1, activeMoveIndex: 1 });
    expect(board().lastMove).toMatchObject({ piece: 'b', fromSquare: 'f1', toSquare: 'c4' });
    expect(store().readiness).toBe('full_done');
  });

  it('clears the position analysis only when the position changes', () => {
    const result = { eval: 1 } as never;
    store().setBoardState(boardOf(GAME, 1, { fen: fenAfter('e4') }));
    useAppStore.setState({ stockfishResult: result, positionFeatures: result, readiness: 'full_done' });
    store().navigateToMove(0, 0);
    expect(store()).toMatchObject({ stockfishResult: result, positionFeatures: result, readiness: 'pending' });
    store().navigateToMove(0, 1);
    expect(store()).toMatchObject({ stockfishResult: null, positionFeatures: null });
  });

  it('shows the results of a position seen before in the same update as the move', () => {
    const seen = { computed_for_fen: fenAfter('e4'), lines: [] } as never;
    const features = { material_balance_cp: 100 } as never;
    store().setBoardState(boardOf(GAME, 2, { fen: fenAfter('e4', 'e5') }));
    store().rememberPositionResults(fenAfter('e4'), { stockfish: seen, features });
    const updates: unknown[] = [];
    const stop = useAppStore.subscribe((s) => updates.push([s.boardState?.fen, s.stockfishResult, s.positionFeatures]));
    store().navigateToMove(0, 0);
    stop();
    expect(updates).toEqual([[fenAfter('e4'), seen, features]]);
  });

  it('goes to the start of the root with no last move', () => {
    store().setBoardState(boardOf(GAME, 3));
    store().navigateToMove(0, -1);
    expect(board()).toMatchObject({ fen: START_FEN, activeMoveIndex: 0, lastMove: undefined });
  });
});

describe('playMove', () => {
  it('opens a variation in the middle of the main line and follows an existing move', () => {
    store().setBoardState(boardOf(GAME, 2));
    store().playMove('Nc3');
    expect(shape(board().moveTree!).at(-1)).toEqual([2, 0, 2, 'Nc3']);
    expect(board()).toMatchObject({ activeNodeId: 2, activeMoveIndex: 1, fen: fenAfter('e4', 'e5', 'Nc3') });
    store().navigateToMove(0, 1);
    const tree = board().moveTree;
    store().playMove('Nf3');
    expect(board().moveTree).toBe(tree);
    expect(board()).toMatchObject({ activeNodeId: 0, activeMoveIndex: 3 });
  });

  it.each([
    ['an illegal move', GAME, 'Ke2'],
    ['a root position the rules cannot load', '[FEN "bogus"]\n1. e4 e5', 'e4'],
  ])('changes nothing for %s', (_name, pgn, san) => {
    store().setBoardState(boardOf(pgn));
    const before = store();
    store().playMove(san);
    expect(store().boardState).toBe(before.boardState);
  });

  it('starts a tree for a board state without one', () => {
    store().setBoardState({ ...boardOf(''), moveTree: null, pgn: undefined });
    useAppStore.setState({ boardState: { ...board(), moveTree: null } });
    store().playMove('d4');
    expect(shape(board().moveTree!)).toEqual([[0, -1, 0, 'd4']]);
  });
});

describe('deletions', () => {
  it('"Delete from here" on the fifth move keeps five moves and shows the fifth', () => {
    store().setBoardState(boardOf(GAME, 8));
    store().deleteMoveFromHere(0, 4);
    expect(board().moveTree![0].moves).toEqual(['e4', 'e5', 'Nf3', 'Nc6', 'Bb5']);
    expect(board()).toMatchObject({ activeNodeId: 0, activeMoveIndex: 5, fen: fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bb5') });
    expect(board().lastMove).toMatchObject({ fromSquare: 'f1', toSquare: 'b5' });
  });

  it('"Delete variation" goes to the branch point and the highlight follows it', () => {
    store().setBoardState(boardOf(GAME, 0));
    store().navigateToMove(1, 1);
    store().deleteMoveVariation(1);
    expect(shape(board().moveTree!)).toHaveLength(1);
    expect(board()).toMatchObject({ activeNodeId: 0, activeMoveIndex: 4, fen: fenAfter('e4', 'e5', 'Nf3', 'Nc6') });
    expect(board().lastMove).toMatchObject({ fromSquare: 'b8', toSquare: 'c6' });
  });

  it('"Clear all moves" leaves the root position without moves or highlight', () => {
    const pgn = '[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]\n1. e4 Kd7';
    store().setBoardState(boardOf(pgn, 2, { fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1' }));
    store().navigateToMove(0, 1);
    store().deleteMoveVariation(0);
    expect(board().moveTree![0].moves).toEqual([]);
    expect(board()).toMatchObject({ activeNodeId: 0, activeMoveIndex: 0, fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', lastMove: undefined });
  });
});

describe('flipBoard', () => {
  it.each([
    ['sends one orientation update with a session open', 's1', 1],
    ['sends nothing without a session', null, 0],
  ])('%s', async (_name, sessionId, requests) => {
    const bodies: unknown[] = [];
    server.use(
      http.patch(apiUrl('/coaching-sessions/s1'), async ({ request }) => {
        bodies.push(await request.json());
        return HttpResponse.json({ detail: 'down' }, { status: 500 });
      }),
    );
    store().setBoardState(boardOf(GAME));
    useAppStore.setState({ coachingSessionId: sessionId });
    store().flipBoard();
    expect(board().orientation).toBe('black');
    await vi.waitFor(() => expect(bodies).toHaveLength(requests));
    if (requests) expect(bodies[0]).toEqual({ board_orientation: 'black' });
    // A refused update leaves the local flip in place.
    await new Promise((r) => setTimeout(r, 10));
    expect(board().orientation).toBe('black');
  });
});

describe('restoreBoardSnapshot', () => {
  it('moves to the snapshot position and keeps the variations played since', () => {
    store().setBoardState(boardOf(GAME));
    store().navigateToMove(0, 1);
    const snapshot = { ...board() };
    store().playMove('Nc3');
    const tree: MoveTree = board().moveTree!;
    store().restoreBoardSnapshot(snapshot);
    expect(board().moveTree).toBe(tree);
    expect(board()).toMatchObject({ fen: fenAfter('e4', 'e5'), activeNodeId: 0, activeMoveIndex: 2 });
    expect(board().lastMove).toMatchObject({ fromSquare: 'e7', toSquare: 'e5' });
  });

  it.each<[string, string, number, number]>([
    ['on the main line', fenAfter('e4', 'e5', 'Nf3'), 0, 3],
    ['in a variation', fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bc4'), 1, 1],
  ])('puts the cursor on a position-only snapshot %s that the game holds', (_case, fen, nodeId, activeMoveIndex) => {
    store().setBoardState(boardOf(GAME));
    // A question's snapshot from a stored transcript: its position alone, pointing at the start.
    store().restoreBoardSnapshot({ fen, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });
    expect(board()).toMatchObject({ fen, activeNodeId: nodeId, activeMoveIndex });
    expect(board().lastMove).toBeDefined();
  });

  it('keeps the cursor of a snapshot whose position the game does not hold', () => {
    store().setBoardState(boardOf(GAME));
    store().restoreBoardSnapshot({ fen: fenAfter('d4'), moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });
    expect(board()).toMatchObject({ fen: fenAfter('d4'), activeNodeId: 0, activeMoveIndex: 0 });
  });

  it("uses the snapshot's own game when the board is empty", () => {
    const snapshot = { ...boardOf(GAME, 1), moveTree: null, fen: fenAfter('e4') };
    store().restoreBoardSnapshot(snapshot);
    expect(board().moveTree![0].moves[0]).toBe('e4');
    expect(fenKey(board().fen)).toBe(fenKey(fenAfter('e4')));
  });
});

describe('a move tree built in the background', () => {
  const deferred = (pgn: string) => store().deferMoveTree({ fen: START_FEN, pgn, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });
  const open = (pgn: string) => useAppStore.setState({ boardState: deferred(pgn) });
  const built = () => vi.waitFor(() => board().moveTree ?? Promise.reject(new Error('no tree yet')));
  /** Lets the tasks already queued run (the tree's slices are tasks of their own). */
  const queuedTasks = async (rounds = 5) => {
    for (let i = 0; i < rounds; i++) {
      await new Promise<void>((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          channel.port1.close();
          resolve();
        };
        channel.port2.postMessage(null);
      });
    }
  };
  const evaluation = { computed_for_fen: START_FEN } as never;

  // The board's position is analysed already: the tree is read as soon as the board is drawn.
  beforeEach(() => useAppStore.setState({ readiness: 'full_done' }));

  it.each<[string, Partial<ReturnType<typeof store>>]>([
    ['its evaluation arrives', { stockfishResult: evaluation }],
    ['its quick analysis is over', { readiness: 'quick_done' }],
    ['its analysis is over', { readiness: 'full_done' }],
  ])('waits while the board is first analysed and is read once %s', async (_case, firstLook) => {
    useAppStore.setState({ readiness: 'running', stockfishResult: null });
    open(GAME);
    await queuedTasks();
    expect(board().moveTree).toBeNull();
    useAppStore.setState(firstLook);
    expect(shape(await built())).toEqual(shape(treeOf(GAME)));
  });

  it('is read without an evaluation once the first look has waited its longest', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    try {
      useAppStore.setState({ readiness: 'running', stockfishResult: null });
      open(GAME);
      await queuedTasks();
      vi.advanceTimersByTime(TREE_AFTER_FIRST_LOOK_MAX_MS - 1);
      await queuedTasks();
      expect(board().moveTree).toBeNull();
      vi.advanceTimersByTime(1);
      await queuedTasks();
      // Read after the next frame.
      vi.advanceTimersByTime(20);
      await queuedTasks(50);
      expect(shape(board().moveTree)).toEqual(shape(treeOf(GAME)));
    } finally {
      vi.useRealTimers();
    }
  });

  it('is read after the frame that draws the first look, not between its update and its drawing', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    try {
      useAppStore.setState({ readiness: 'running', stockfishResult: null });
      open(GAME);
      await queuedTasks();
      useAppStore.setState({ stockfishResult: evaluation });
      await queuedTasks(50);
      expect(board().moveTree).toBeNull();
      vi.advanceTimersToNextFrame();
      await queuedTasks(50);
      expect(shape(board().moveTree)).toEqual(shape(treeOf(GAME)));
    } finally {
      vi.useRealTimers();
    }
  });

  it('does not take the evaluation of the board it replaces for its own first look', async () => {
    useAppStore.setState({ readiness: 'full_done', stockfishResult: evaluation });
    // As a session opens: the new board and the reset analysis in one update.
    useAppStore.setState({ boardState: deferred(GAME), readiness: 'running', stockfishResult: null });
    await queuedTasks();
    expect(board().moveTree).toBeNull();
    store().settleMoveTree();
    expect(shape(board().moveTree)).toEqual(shape(treeOf(GAME)));
  });

  it('moves the cursor to the position shown when the board opened on a later position', async () => {
    useAppStore.setState({
      boardState: store().deferMoveTree({ fen: fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bb5'), pgn: GAME, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' }),
    });
    await built();
    expect(board()).toMatchObject({ activeNodeId: 0, activeMoveIndex: 5, lastMove: { fromSquare: 'f1', toSquare: 'b5' } });
  });

  it('arrives after the board, the same tree as one read at once', async () => {
    open(GAME);
    expect(board().moveTree).toBeNull();
    expect(shape(await built())).toEqual(shape(treeOf(GAME)));
  });

  it.each<[string, () => void, string[]]>([
    ['a move played', () => store().playMove('Nf3'), ['e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6', 'Bc4 Bc5', 'Nf3']],
    ['a step', () => store().navigateToMove(0, 1), ['e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6', 'Bc4 Bc5']],
    ['a deletion', () => store().deleteMoveFromHere(0, 3), ['e4 e5 Nf3 Nc6']],
    ['answers grafted', () => store().expandMoveTreeWithSequences([]), ['e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6', 'Bc4 Bc5']],
  ])('is finished at once for %s before it, so no move of the game is lost', (_case, act, lines) => {
    open(GAME);
    act();
    expect(shape(board().moveTree)!.map((node) => node[3])).toEqual(lines);
  });

  it('is dropped when another board takes the place of the one it was for', async () => {
    open(GAME);
    store().setBoardState(boardOf('1. d4 d5'));
    open('1. c4');
    store().clearSession();
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(store().boardState).toBeNull();
    useAppStore.setState({ readiness: 'full_done' });
    open('1. c4 e5');
    expect(shape(await built())).toEqual([[0, -1, 0, 'c4 e5']]);
  });

  it('is not asked for when the board has its tree or no text; with none asked, settling changes nothing', () => {
    const withTree = boardOf(GAME);
    expect(store().deferMoveTree(withTree)).toBe(withTree);
    expect(shape(store().deferMoveTree({ ...withTree, pgn: undefined, moveTree: null }).moveTree)).toEqual([[0, -1, 0, '']]);
    store().setBoardState(withTree);
    const before = store().boardState;
    store().settleMoveTree();
    expect(store().boardState).toBe(before);
  });
});
