import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { KeyPosition } from '../api/wire/analysis';
import { START_FEN } from '../chess';
import { useAppStore } from '../store';
import type { BoardState } from '../store/types';
import { setupAppTest } from '../test/appTest';
import { fenAfter } from '../test/trees';
import { KeyPositionBadge, MoveList } from '.';
import { HOVER_GAP_MS, HOVER_REST_MS } from './hoverIntent';

setupAppTest();

/** Size observers that report when a test says so, with the width the test gives. */
const observed: { element: Element; report(): void }[] = [];
class TestResizeObserver {
  constructor(private readonly callback: ResizeObserverCallback) {}
  observe(element: Element) {
    observed.push({ element, report: () => this.callback([], this as unknown as ResizeObserver) });
  }
  disconnect() {}
  unobserve() {}
}
function resizeTo(width: number) {
  for (const { element, report } of observed) {
    vi.spyOn(element, 'getBoundingClientRect').mockReturnValue({ width } as DOMRect);
    act(report);
  }
}
beforeEach(() => {
  observed.length = 0;
  vi.stubGlobal('ResizeObserver', TestResizeObserver);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const GAME = '1. e4 e5 2. Nf3 (2. Nc3 Nf6 (2... Nc6 3. f4)) 2... Nc6 3. Bb5 a6';

function load(pgn: string, extra: Partial<BoardState> = {}) {
  useAppStore.getState().setBoardState({ fen: START_FEN, pgn, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white', ...extra });
}
const board = () => useAppStore.getState().boardState!;
// A marked move's name starts with its badge.
const move = (san: string) => screen.getAllByRole('button', { name: new RegExp(`^(⚡ )?${san}$`) })[0];
const activeMove = () => document.querySelector('.move-list-move.active');

describe('MoveList', () => {
  it('draws nothing without moves', () => {
    load('*');
    const { container } = render(<MoveList />);
    expect(container).toBeEmptyDOMElement();
  });

  it('navigates on click, marks the active move and reports hovered positions', async () => {
    load(GAME);
    const onHoverFen = vi.fn();
    render(<MoveList onHoverFen={onHoverFen} />);
    await userEvent.click(move('e5'));
    expect(board()).toMatchObject({ activeNodeId: 0, activeMoveIndex: 2 });
    expect(activeMove()).toHaveTextContent('e5');
    fireEvent.mouseEnter(move('Bb5'));
    expect(onHoverFen).not.toHaveBeenCalled();
    await act(() => new Promise<void>((resolve) => setTimeout(resolve, HOVER_REST_MS + 10)));
    expect(onHoverFen).toHaveBeenLastCalledWith(fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bb5'));
    fireEvent.mouseLeave(move('Bb5'));
    await act(() => new Promise<void>((resolve) => setTimeout(resolve, HOVER_GAP_MS + 10)));
    expect(onHoverFen).toHaveBeenLastCalledWith(null);
  });

  it('folds a loaded variation to a summary and unfolds it with nested lines in parentheses', async () => {
    load(GAME);
    render(<MoveList />);
    expect(screen.queryByRole('button', { name: 'Nf6' })).toBeNull();
    expect(screen.getByText('2. Nc3 …')).toBeInTheDocument();
    await userEvent.click(screen.getByTitle('Expand variation'));
    const variation = document.querySelector('[data-variation="1"]') as HTMLElement;
    expect(variation.textContent).toBe('▼2.Nc3 ( 2…Nc6 3.f4 ) 2…Nf6');
    await userEvent.click(screen.getByTitle('Collapse variation'));
    expect(screen.queryByRole('button', { name: 'Nf6' })).toBeNull();
  });

  it('opens a variation the board enters and shows one played from the start before the first move', async () => {
    load(GAME);
    render(<MoveList />);
    act(() => useAppStore.getState().navigateToMove(2, 1));
    expect(activeMove()).toHaveTextContent('f4');
    act(() => useAppStore.getState().navigateToMove(0, -1));
    act(() => useAppStore.getState().playMove('d4'));
    const firstBlock = document.querySelector('.move-list-column')!.firstElementChild!;
    expect(firstBlock).toHaveTextContent('▼1.d4');
    expect(activeMove()).toHaveTextContent('d4');
  });

  it('marks the board\'s move in every list shown, and in a list shown after all were closed', () => {
    load(GAME);
    const first = render(<MoveList />);
    const second = render(<MoveList layout="linear" />);
    const marked = () => [...document.querySelectorAll('.move-list-move.active')].map((cell) => cell.textContent);
    act(() => useAppStore.getState().navigateToMove(0, 2));
    expect(marked()).toEqual(['Nf3', 'Nf3']);
    act(() => useAppStore.getState().navigateToMove(0, 0));
    expect(marked()).toEqual(['e4', 'e4']);
    first.unmount();
    second.unmount();
    // The board moves while no list is shown; the next list starts from where it stands.
    act(() => useAppStore.getState().navigateToMove(0, 4));
    render(<MoveList />);
    expect(marked()).toEqual(['Bb5']);
    act(() => useAppStore.getState().navigateToMove(0, 1));
    expect(marked()).toEqual(['e5']);
  });

  it('splits a move from its row when a variation replaces it', () => {
    load('1. e4 e5 (1... c5 2. Nf3) 2. Nf3');
    render(<MoveList />);
    const rows = [...document.querySelectorAll('.move-list-column > *')].map((el) => el.textContent);
    expect(rows).toEqual(['1.e4', '▶1… c5 …', '1…e5', '2.Nf3']);
  });

  it.each([
    ['a main-line move', 'e5', ['Clear all moves']],
    ['a variation move', 'Nc3', ['Delete variation', 'Make main line']],
  ])('offers a menu on %s', async (_name, san, rest) => {
    load(GAME);
    render(<MoveList />);
    await userEvent.click(screen.getByTitle('Expand variation'));
    fireEvent.contextMenu(move(san), { clientX: 40, clientY: 60 });
    const items = within(screen.getByRole('menu')).getAllByRole('menuitem').map((item) => item.textContent);
    expect(items).toEqual(['Delete from here', ...rest]);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['the menu key', '{ContextMenu}'],
    ['Shift+F10', '{Shift>}{F10}{/Shift}'],
  ])('opens the menu of the focused move with %s and works it from the keyboard', async (_name, keys) => {
    load(GAME, { activeMoveIndex: 3 });
    render(<MoveList />);
    const nf3 = move('Nf3');
    nf3.focus();
    await userEvent.keyboard(keys);
    const menu = screen.getByRole('menu');
    expect(document.activeElement).toHaveTextContent('Delete from here');
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toHaveTextContent('Clear all moves');
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toHaveTextContent('Delete from here');
    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toHaveTextContent('Clear all moves');
    await userEvent.keyboard('{Escape}');
    expect(menu).not.toBeInTheDocument();
    expect(document.activeElement).toBe(nf3);
    expect(board().moveTree![0].moves).toHaveLength(6);

    await userEvent.keyboard(keys);
    await userEvent.keyboard('{Enter}');
    expect(board().moveTree![0].moves).toEqual(['e4', 'e5', 'Nf3']);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toHaveTextContent('Nf3');
  });

  it('makes a nested variation the main line from the menu, keeping the board on its move', async () => {
    load(GAME);
    render(<MoveList />);
    await userEvent.click(screen.getByTitle('Expand variation'));
    await userEvent.click(move('f4'));
    fireEvent.contextMenu(move('f4'));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Make main line' }));
    expect(board().moveTree![0].moves).toEqual(['e4', 'e5', 'Nc3', 'Nc6', 'f4']);
    expect(board()).toMatchObject({ activeNodeId: 0, activeMoveIndex: 5, fen: fenAfter('e4', 'e5', 'Nc3', 'Nc6', 'f4') });
    expect(activeMove()).toHaveTextContent('f4');
  });

  it('deletes from the menu: from here, a variation, and every move', async () => {
    load(GAME);
    const { container } = render(<MoveList />);
    fireEvent.contextMenu(move('Nf3'));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Delete from here' }));
    expect(board().moveTree![0].moves).toEqual(['e4', 'e5', 'Nf3']);
    expect(screen.queryByRole('menu')).toBeNull();

    await userEvent.click(screen.getByTitle('Expand variation'));
    fireEvent.contextMenu(move('Nc3'));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Delete variation' }));
    expect(board().moveTree).toHaveLength(1);

    fireEvent.contextMenu(move('e4'));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Clear all moves' }));
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    [320, 2, ['White', 'Black']],
    [150, 1, []],
  ])('fits %i pixels with %i column(s)', (width, columns, headers) => {
    load('1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6');
    render(<MoveList />);
    resizeTo(width);
    expect(document.querySelectorAll('.move-list-column')).toHaveLength(columns);
    expect([...document.querySelectorAll('.move-list-header span')].map((s) => s.textContent).filter(Boolean)).toEqual(
      headers.length ? Array(columns).fill(headers).flat() : [],
    );
  });

  it('draws the grid with the columns of its width from the first drawing, before any size report', () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 320 } as DOMRect);
    load('1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6');
    render(<MoveList />);
    expect(document.querySelectorAll('.move-list-column')).toHaveLength(2);
  });

  it('flows the linear layout in pairs with variations after the pair', () => {
    load(GAME);
    render(<MoveList layout="linear" />);
    const flow = document.querySelector('.move-list-flow')!;
    expect([...flow.children].map((el) => el.textContent)).toEqual(['1.e4e5', '▶2. Nc3…', '2.Nf3Nc6', '3.Bb5a6']);
  });

  it('shows the raw words of a game whose start cannot be read, and clicking them changes nothing', async () => {
    load('[FEN "nonsense"]\n1. e4 e5 2. Nf3');
    render(<MoveList onHoverFen={() => undefined} />);
    const before = board();
    fireEvent.mouseEnter(move('Nf3'));
    await userEvent.click(move('Nf3'));
    expect(board()).toBe(before);
  });
});

// Heavy by design: on a loaded machine they take longer than the default limit.
describe('very long texts', { timeout: 30000 }, () => {
  it('reads a 1 MiB game text and lists its moves', () => {
    const pgn = `[Event "Long notes"]\n\n1. e4 {${'a'.repeat(1 << 20)}} e5 2. Nf3 *`;
    load(pgn);
    render(<MoveList />);
    expect(document.querySelectorAll('.move-list-move')).toHaveLength(3);
  });

  it('draws a window of an extremely long line around the board and moves it along', () => {
    const moves = Array.from({ length: 4000 }, (_, i) => ['Nf3', 'Nf6', 'Ng1', 'Ng8'][i % 4]);
    useAppStore.setState({
      boardState: { fen: START_FEN, moveTree: [{ nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves }], activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' },
    });
    render(<MoveList layout="linear" />);
    expect(screen.getByText('… 1600 later moves')).toBeInTheDocument();
    act(() => useAppStore.setState({ boardState: { ...board(), activeMoveIndex: 4000 } }));
    expect(screen.getByText('… 1600 earlier moves')).toBeInTheDocument();
    expect(activeMove()).toHaveAttribute('data-index', '3999');
  });
});

describe('key-position marks', () => {
  const kp = (half_move: number, axes: KeyPosition['axes'], key_reason: string): KeyPosition => ({
    half_move, axes, key_reason, move_san: '', fen_before: '',
  });

  it('marks the main-line moves of error positions and logs the map', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    load(GAME);
    render(<MoveList />);
    const keyPositions = [kp(2, ['error'], 'A blunder that loses a pawn'), kp(5, ['sharpness'], 'Sharp'), kp(3, ['error', 'sharpness'], 'mistake')];
    act(() => useAppStore.setState({ gameAnalysisResult: { key_positions: keyPositions } as never }));
    expect(move('e5').querySelector('[data-testid="key-dot-blunder"]')).not.toBeNull();
    expect(move('Nf3').querySelector('[data-testid="key-dot-mistake"]')).not.toBeNull();
    expect(move('Nf3')).toHaveTextContent('⚡');
    expect(move('Bb5').querySelector('.key-position-badge')).toBeNull();
    await userEvent.click(screen.getByTitle('Expand variation'));
    expect(move('Nc3').querySelector('.key-position-badge')).toBeNull();
    expect(log).toHaveBeenCalledWith('[MoveList] keyPositions error map:', expect.any(Array), 'raw:', keyPositions);
    expect(log).toHaveBeenCalledWith('[MoveList] chip san=e5 moveIdx=1 lookupHalfMove=2 kp=', keyPositions[0]);
  });

  it.each([
    [['error'], 'Blunder: hangs the queen', ['blunder'], false],
    [['error'], 'a mistake', ['mistake'], false],
    [['error'], 'inaccuracy', ['muted'], false],
    [['sharpness'], 'sharp', [], true],
    [['error', 'sharpness'], 'blunder', ['blunder'], true],
  ])('badge for %j "%s"', (axes, reason, dots, sharp) => {
    const { container } = render(<KeyPositionBadge axes={axes} reason={reason} />);
    expect([...container.querySelectorAll('[data-testid^="key-dot-"]')].map((d) => d.getAttribute('data-testid')!.slice(8))).toEqual(dots);
    expect(container.textContent === '⚡').toBe(sharp);
  });
});
