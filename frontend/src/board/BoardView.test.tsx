import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import type { ChessboardProps } from 'react-chessboard/dist/chessboard/types';
import { START_FEN } from '../chess';
import { useAppStore } from '../store';
import type { BoardState } from '../store/types';
import { setupAppTest } from '../test/appTest';
import { fenAfter, treeOf } from '../test/trees';
import { AnalysisBoard, BoardSnapshot, BoardView } from '.';
import { LAST_MOVE_RING } from './BoardView';

// The widget measures its container, which a test DOM cannot do; a stand-in keeps the props it got.
let widget: ChessboardProps = {};
let widgetDraws = 0;
let failDrawing = false;
vi.mock('react-chessboard', () => ({
  ChessboardDnDProvider: ({ children }: { children: ReactNode }) => children,
  Chessboard: (props: ChessboardProps) => {
    if (failDrawing) throw new Error('drawing failed');
    widget = props;
    widgetDraws++;
    return <div data-testid="chessboard" data-position={String(props.position)} />;
  },
}));

setupAppTest();
afterEach(() => {
  failDrawing = false;
  vi.restoreAllMocks();
});

const drop = (from: string, to: string) => widget.onPieceDrop!(from as never, to as never, 'wP');
const GAME = '1. e4 e5 2. Nf3 (2. Nc3 Nf6) 2... Nc6';

describe('BoardView', () => {
  it.each([
    ['a full FEN', fenAfter('e4'), fenAfter('e4')],
    ['a placement alone, completed', '4k3/8/8/8/8/8/8/4K3', '4k3/8/8/8/8/8/8/4K3 w - - 0 1'],
    ['an unusable FEN, shown as the start', 'not a position', START_FEN],
  ])('shows %s', (_name, fen, shown) => {
    render(<BoardView fen={fen} />);
    expect(widget.position).toBe(shown);
  });

  it('passes the look every board shares: no animation, radius, shadow, arrows in order, last-move outline', () => {
    render(
      <BoardView
        fen={START_FEN}
        arrows={[{ from: 'e2', to: 'e4', color: 'green' }]}
        hoverArrows={[{ from: 'g1', to: 'f3', color: 'blue' }, { from: 'zz', to: 'e4', color: 'red' }]}
        lastMove={{ piece: 'p', fromSquare: 'e2', toSquare: 'e4', isCapture: false }}
        showNotation={false}
      />,
    );
    expect(widget).toMatchObject({
      animationDuration: 0,
      arePiecesDraggable: false,
      showBoardNotation: false,
      customBoardStyle: { borderRadius: '6px', boxShadow: '0 8px 32px rgba(0,0,0,0.5)' },
      customArrows: [['e2', 'e4', 'green'], ['g1', 'f3', 'blue']],
    });
    expect(widget.customSquareStyles).toEqual({ e2: LAST_MOVE_RING, e4: LAST_MOVE_RING });
    // Four yellow strips 3 pixels deep, one along each edge.
    expect(LAST_MOVE_RING.background.match(/linear-gradient\(yellow, yellow\)/g)).toHaveLength(4);
    expect(LAST_MOVE_RING.background).toContain('top / 100% 3px no-repeat');
    expect(LAST_MOVE_RING.background).toContain('right / 3px 100% no-repeat');
  });

  it.each([
    ['a legal move', START_FEN, 'g1', 'f3', 'Nf3'],
    ['an illegal move, refused', START_FEN, 'e2', 'e5', null],
    ['a move of the side not to move, refused', START_FEN, 'e7', 'e5', null],
  ])('entering %s', (_name, fen, from, to, san) => {
    const onPlayMove = vi.fn();
    render(<BoardView fen={fen} interactive onPlayMove={onPlayMove} />);
    expect(drop(from, to)).toBe(san !== null);
    expect(onPlayMove.mock.calls).toEqual(san ? [[san]] : []);
  });

  const PROMOTING = '8/4P3/8/8/8/8/k7/4K3 w - - 0 1';
  const BLACK_PROMOTING = '4k3/8/8/8/8/8/4p3/K7 b - - 0 1';
  const click = (square: string) => act(() => widget.onSquareClick!(square as never, undefined));
  const steps: Record<string, (arg: string) => void> = {
    click,
    drop: (squares) => act(() => void drop(squares.slice(0, 2), squares.slice(2))),
    choose: (name) => fireEvent.click(screen.getByRole('button', { name })),
    key: (key) => fireEvent.keyDown(document.body, { key }),
    outside: () => fireEvent.mouseDown(document.body),
  };

  it.each([
    ['a click on a piece, then on a target', START_FEN, 'click g1, click f3', ['Nf3']],
    ['a click on a square it cannot reach drops the piece', START_FEN, 'click g1, click g3, click f3', []],
    ['a click on another own piece picks that one up', START_FEN, 'click g1, click e2, click e4', ['e4']],
    ['a click on the same piece puts it back', START_FEN, 'click g1, click g1, click f3', []],
    ['a click off the board cancels', START_FEN, 'click g1, outside, click f3', []],
    ['Escape cancels a picked-up piece', START_FEN, 'click g1, key Escape, click f3', []],
    ["the side not to move can't be picked up", START_FEN, 'click e7, click e5', []],
    ['a pawn dragged to the last rank asks for the piece', PROMOTING, 'drop e7e8, choose Knight', ['e8=N']],
    ['a pawn clicked to the last rank asks too', PROMOTING, 'click e7, click e8, choose Rook', ['e8=R']],
    ["Black's pawn becomes Black's piece", BLACK_PROMOTING, 'click e2, click e1, choose Queen', ['e1=Q+']],
    ['Escape cancels the promotion', PROMOTING, 'drop e7e8, key Escape', []],
  ])('%s', (_name, fen, script, played) => {
    const onPlayMove = vi.fn();
    render(<BoardView fen={fen} interactive onPlayMove={onPlayMove} />);
    for (const step of script.split(', ')) {
      const [name, arg = ''] = step.split(' ');
      steps[name](arg);
    }
    expect(onPlayMove.mock.calls).toEqual(played.map((san) => [san]));
    expect(screen.queryByRole('group', { name: 'Promote to' })).toBeNull();
  });

  it('marks the picked-up piece and its targets, captures as rings', () => {
    const fen = fenAfter('e4', 'd5');
    render(<BoardView fen={fen} interactive onPlayMove={vi.fn()} />);
    click('e4');
    expect(Object.keys(widget.customSquareStyles!).sort()).toEqual(['d5', 'e4', 'e5']);
    expect(String(widget.customSquareStyles!.d5!.background)).toMatch(/transparent 58%/);
    expect(String(widget.customSquareStyles!.e5!.background)).toMatch(/0\.28\) 20%/);
  });

  it('keeps the last-move ring over a target mark on the same square', () => {
    const fen = fenAfter('e4', 'd5');
    const lastMove = { piece: 'p', fromSquare: 'd7', toSquare: 'd5', isCapture: false } as const;
    render(<BoardView fen={fen} interactive onPlayMove={vi.fn()} lastMove={lastMove} />);
    click('e4');
    const d5 = String(widget.customSquareStyles!.d5!.background);
    expect(d5.startsWith(LAST_MOVE_RING.background)).toBe(true);
    expect(d5).toMatch(/, radial-gradient\(circle, transparent 58%/);
    expect(widget.customSquareStyles!.d7).toEqual(LAST_MOVE_RING);
  });

  it.each([
    ['a piece chosen with Enter', '{Tab}{Tab}{Tab}{Enter}', ['e8=N']],
    ['a piece chosen with Space', '[Space]', ['e8=Q']],
    ['Escape', '{Escape}', []],
  ])('the promotion chooser left by %s gives the focus back to the board, not the page', async (_name, keys, played) => {
    const onPlayMove = vi.fn();
    render(<BoardView fen={PROMOTING} interactive onPlayMove={onPlayMove} />);
    act(() => void drop('e7', 'e8'));
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Queen' }));
    await userEvent.keyboard(keys);
    expect(onPlayMove.mock.calls).toEqual(played.map((san) => [san]));
    expect(screen.queryByRole('group', { name: 'Promote to' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByTestId('chessboard').closest('.board-view__board'));
  });

  it("shows the pieces a pawn can become, in the side's colour", () => {
    render(<BoardView fen={PROMOTING} interactive onPlayMove={vi.fn()} />);
    act(() => void drop('e7', 'e8'));
    const chooser = screen.getByRole('group', { name: 'Promote to' });
    expect([...chooser.querySelectorAll('button')].map((b) => `${b.title} ${b.textContent}`)).toEqual(['Queen ♕', 'Rook ♖', 'Bishop ♗', 'Knight ♘']);
  });

  it('refuses every drop without a move handler', () => {
    render(<BoardView fen={START_FEN} interactive />);
    expect(drop('e2', 'e4')).toBe(false);
  });

  it('navigates with the buttons and labels the shown move', async () => {
    const onNavigate = vi.fn();
    render(<BoardView fen={START_FEN} moveTree={treeOf(GAME)} activeNodeId={1} activeMoveIndex={1} onNavigate={onNavigate} />);
    expect(screen.getByTestId('board-move-label')).toHaveTextContent('2. Nc3');
    for (const title of ['First move', 'Previous move', 'Next move', 'Last move']) await userEvent.click(screen.getByTitle(title));
    expect(onNavigate.mock.calls).toEqual([[0, -1], [0, 1], [1, 1], [0, 3]]);
    expect(screen.queryByTitle('Flip board')).toBeNull();
  });

  it.each([
    ['"Previous move" on the first move', 1, 'Previous move', 'Next move'],
    ['"First move"', 3, 'First move', 'Next move'],
    ['"Next move" on the last but one move', 3, 'Next move', 'Previous move'],
    ['"Last move"', 2, 'Last move', 'Previous move'],
  ])('Enter on %s, which it disables, hands the focus to the nearest move button the other way instead of the page', async (_name, activeMoveIndex, pressed, focused) => {
    function Stepping() {
      const [at, setAt] = useState({ nodeId: 0, moveIndex: activeMoveIndex });
      const tree = treeOf('1. e4 e5 2. Nf3 Nc6');
      return (
        <BoardView
          fen={START_FEN}
          moveTree={tree}
          activeNodeId={at.nodeId}
          activeMoveIndex={at.moveIndex}
          onNavigate={(nodeId, moveIndex) => setAt({ nodeId, moveIndex: moveIndex + 1 })}
          onFlip={() => undefined}
        />
      );
    }
    render(<Stepping />);
    screen.getByTitle(pressed).focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByTitle(pressed)).toBeDisabled();
    expect(document.activeElement).toBe(screen.getByTitle(focused));
  });

  it('draws the widget again only when what it shows changes', async () => {
    const onPlayMove = vi.fn();
    const board = (props: Partial<Parameters<typeof BoardView>[0]>) => (
      <BoardView fen={START_FEN} interactive onPlayMove={onPlayMove} onNavigate={() => undefined} {...props} />
    );
    const { rerender } = render(board({}));
    const drawn = widgetDraws;
    // The game's tree coming in, another spot in it, new handlers: the same position.
    rerender(board({ moveTree: treeOf(GAME), activeNodeId: 1, onNavigate: () => undefined, onPlayMove: vi.fn() }));
    expect(widgetDraws).toBe(drawn);
    rerender(board({ moveTree: treeOf(GAME), fen: fenAfter('e4') }));
    expect(widgetDraws).toBe(drawn + 1);
    // Its handlers still reach the latest move entry.
    let played: boolean | undefined;
    act(() => void (played = drop('d2', 'd4')));
    expect(played).toBe(false);
    rerender(board({ moveTree: treeOf(GAME), fen: START_FEN }));
    act(() => void (played = drop('d2', 'd4')));
    expect(played).toBe(true);
    expect(onPlayMove).toHaveBeenLastCalledWith('d4');
  });

  it('disables the backward buttons at the start and shows "start"', () => {
    render(<BoardView fen={START_FEN} moveTree={treeOf(GAME)} onFlip={() => undefined} />);
    expect(screen.getByTitle('First move')).toBeDisabled();
    expect(screen.getByTitle('Previous move')).toBeDisabled();
    expect(screen.getByTitle('Next move')).toBeEnabled();
    expect(screen.getByTitle('Flip board')).toBeEnabled();
    expect(screen.getByTestId('board-move-label')).toHaveTextContent('start');
  });

  it('keeps the page working when the board cannot be drawn', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    failDrawing = true;
    render(
      <div>
        <BoardView fen={START_FEN} />
        <p>still here</p>
      </div>,
    );
    expect(screen.getByText('Board could not be displayed.')).toBeInTheDocument();
    expect(screen.getByText('still here')).toBeInTheDocument();
  });
});

const stored = (extra: Partial<BoardState> = {}): BoardState => ({
  fen: START_FEN,
  pgn: GAME,
  moveTree: treeOf(GAME),
  activeNodeId: 0,
  activeMoveIndex: 0,
  orientation: 'white',
  ...extra,
});

describe('AnalysisBoard', () => {
  it('asks for a position when the store has none', () => {
    render(<AnalysisBoard />);
    expect(screen.getByText('Import a position or game to use the analysis board.')).toBeInTheDocument();
  });

  it('plays dropped moves into the store, keeps the tree on an illegal drop, and flips', async () => {
    useAppStore.getState().setBoardState(stored());
    render(<AnalysisBoard />);
    expect(widget.arePiecesDraggable).toBe(true);
    const tree = useAppStore.getState().boardState!.moveTree;
    expect(drop('e2', 'e5')).toBe(false);
    expect(useAppStore.getState().boardState!.moveTree).toBe(tree);
    expect(drop('d2', 'd4')).toBe(true);
    expect(useAppStore.getState().boardState).toMatchObject({ activeNodeId: 2, fen: fenAfter('d4') });
    expect(await screen.findByTestId('board-move-label')).toHaveTextContent('1. d4');
    await userEvent.click(screen.getByTitle('Flip board'));
    expect(widget.boardOrientation).toBe('black');
  });

  it('shows the root and steps nowhere for a game whose starting position cannot be read', async () => {
    useAppStore.getState().setBoardState({ ...stored(), pgn: '[FEN "nonsense"]\n1. e4 e5', moveTree: null, fen: 'nonsense' });
    render(<AnalysisBoard />);
    expect(widget.position).toBe(START_FEN);
    const before = useAppStore.getState().boardState;
    await userEvent.click(screen.getByTitle('Next move'));
    expect(drop('e2', 'e4')).toBe(true);
    expect(useAppStore.getState().boardState).toBe(before);
  });
});

describe('BoardSnapshot', () => {
  it('restores its position on the coach board when clicked, in the board orientation', () => {
    useAppStore.getState().setBoardState(stored({ orientation: 'black' }));
    render(<BoardSnapshot boardState={stored({ fen: fenAfter('e4'), activeMoveIndex: 1, orientation: 'white' })} />);
    expect(widget).toMatchObject({ boardOrientation: 'black', showBoardNotation: false, arePiecesDraggable: false });
    expect(screen.queryByTitle('First move')).toBeNull();
    fireEvent.click(screen.getByTitle('Click to restore this position'));
    expect(useAppStore.getState().boardState).toMatchObject({ fen: fenAfter('e4'), activeMoveIndex: 1 });
  });

  it('calls its own click handler instead when given one', () => {
    const onClick = vi.fn();
    useAppStore.getState().setBoardState(stored());
    const before = useAppStore.getState().boardState;
    render(<BoardSnapshot boardState={stored({ fen: fenAfter('e4') })} onClick={onClick} />);
    fireEvent.click(screen.getByTitle('Click to restore this position'));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(useAppStore.getState().boardState).toBe(before);
  });
});
