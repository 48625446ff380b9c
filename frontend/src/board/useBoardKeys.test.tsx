import { act, fireEvent, render, screen } from '@testing-library/react';
import { START_FEN } from '../chess';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { useBoardKeys } from './useBoardKeys';
import { KeyboardHelp, MoveList } from '.';

setupAppTest();

// Node 0: e4 e5 Nf3 Nc6 Bb5; node 1 (c5 Nf3) and node 2 (e6 d4) both replace Black's e5.
const TREE_PGN = '1. e4 e5 (1... c5 2. Nf3) (1... e6 2. d4) 2. Nf3 Nc6 3. Bb5';

// Frames run when a test says so, so a held key's repeats meet a frame still being drawn.
let frames: FrameRequestCallback[] = [];
const nextFrame = () => act(() => frames.splice(0).forEach((run) => run(0)));
beforeEach(() => {
  frames = [];
  vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => frames.push(run));
  vi.stubGlobal('cancelAnimationFrame', () => undefined);
});
afterEach(() => vi.unstubAllGlobals());

const onToggleAnalysis = vi.fn();
function Keys() {
  const { helpShown, closeHelp } = useBoardKeys({ onToggleAnalysis });
  return (
    <>
      <MoveList />
      {helpShown && <KeyboardHelp onClose={closeHelp} />}
      <input aria-label="question" />
      <div role="dialog" aria-label="Add Game">
        <button type="button">inside</button>
      </div>
    </>
  );
}

function load(nodeId: number, moveIndex: number) {
  useAppStore.getState().setBoardState({ fen: START_FEN, pgn: TREE_PGN, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });
  useAppStore.getState().navigateToMove(nodeId, moveIndex);
}
const point = () => {
  const board = useAppStore.getState().boardState!;
  return [board.activeNodeId, board.activeMoveIndex - 1];
};
const KEY_NAMES: Record<string, string> = { '←': 'ArrowLeft', '→': 'ArrowRight', '↑': 'ArrowUp', '↓': 'ArrowDown' };
function press(keys: string, target: Element = document.body) {
  for (const key of keys.split(' ')) {
    fireEvent.keyDown(target, { key: KEY_NAMES[key] ?? key });
    nextFrame();
  }
}

describe('board keyboard', () => {
  it.each([
    // keys, starting point [node, move index], expected point
    ['→', [0, -1], [0, 0]],
    ['←', [0, 0], [0, -1]],
    ['←', [0, -1], [0, -1]],
    ['→', [0, 0], [0, 1]],
    ['↓ →', [0, 0], [1, 0]],
    ['↓ ↓ →', [0, 0], [2, 0]],
    ['↓ ↓ ↓ →', [0, 0], [2, 0]],
    ['↓ ↑ →', [0, 0], [0, 1]],
    ['↓ ← →', [0, 0], [0, 0]],
    ['→', [1, 0], [1, 1]],
    ['←', [1, 0], [0, 0]],
    ['←', [2, 1], [2, 0]],
    ['→', [2, 1], [2, 1]],
    ['↑', [0, 3], [0, -1]],
    ['↓', [0, 1], [0, 4]],
    ['↑', [2, 1], [2, 0]],
    ['↓', [1, 0], [1, 1]],
    ['Home', [0, 4], [0, -1]],
    ['End', [0, -1], [0, 4]],
    ['Home', [1, 1], [1, 0]],
    ['End', [2, 0], [2, 1]],
    ['End → →', [0, 2], [0, 4]],
  ])('%s from %j goes to %j', (keys, [node, index], expected) => {
    load(node, index);
    render(<Keys />);
    press(keys);
    expect(point()).toEqual(expected);
  });

  it('marks the chosen continuation in the move list until the board moves', () => {
    load(0, 0);
    render(<Keys />);
    const chosen = () => document.querySelector('.move-list-move--chosen');
    press('↓');
    expect(chosen()).toHaveTextContent('1… c5'); // the summary of the folded variation
    press('↓');
    expect(chosen()).toHaveTextContent('1… e6');
    press('↑ ↑');
    expect(chosen()).toHaveTextContent('e5');
    press('→ ←');
    expect(chosen()).toBeNull();
  });

  it('flips, toggles the analysis side and shows the shortcut list', () => {
    load(0, 0);
    render(<Keys />);
    press('f');
    expect(useAppStore.getState().boardState!.orientation).toBe('black');
    press('x');
    expect(onToggleAnalysis).toHaveBeenCalledTimes(1);
    press('?');
    expect(screen.getByRole('note', { name: 'Keyboard shortcuts' })).toHaveTextContent('Flip the board');
    press('Escape');
    expect(screen.queryByRole('note')).toBeNull();
  });

  it.each([
    ['a text field', () => screen.getByLabelText('question')],
    ['a dialog', () => screen.getByRole('button', { name: 'inside' })],
  ])('leaves keys typed in %s alone', (_name, target) => {
    load(0, 0);
    render(<Keys />);
    target().focus();
    press('→', target());
    press('f', target());
    expect(point()).toEqual([0, 0]);
    expect(useAppStore.getState().boardState!.orientation).toBe('white');
  });

  it('takes one step per drawn frame while → is held, then continues', () => {
    load(0, -1);
    render(<Keys />);
    fireEvent.keyDown(document.body, { key: 'ArrowRight' });
    for (let i = 0; i < 5; i++) fireEvent.keyDown(document.body, { key: 'ArrowRight', repeat: true });
    expect(point()).toEqual([0, 0]);
    nextFrame();
    fireEvent.keyDown(document.body, { key: 'ArrowRight', repeat: true });
    expect(point()).toEqual([0, 1]);
  });

  it('reaches the list with Tab at the active move and goes to a focused move on Enter', () => {
    load(0, 1);
    render(<Keys />);
    const active = document.querySelector<HTMLElement>('.move-list-move.active')!;
    expect(active.tabIndex).toBe(0);
    expect(screen.getByRole('button', { name: 'Nf3' }).tabIndex).toBe(-1);
    active.focus();
    press('→', active);
    expect(document.activeElement).toHaveTextContent('Nf3');
    const bb5 = screen.getByRole('button', { name: 'Bb5' });
    bb5.focus();
    fireEvent.keyDown(bb5, { key: 'Enter' });
    expect(point()).toEqual([0, 4]);
  });
});
