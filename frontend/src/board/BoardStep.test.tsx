import { act, render } from '@testing-library/react';
import { Profiler } from 'react';
import { START_FEN } from '../chess';
import { BoardView } from './BoardView';

// The real widget, as the build edits it: a new position is drawn whole in the same commit
// as everything else a step changes, never through a timer after the frame.
const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
const AFTER_E4_E5 = 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2';

const pieceOn = (container: HTMLElement, square: string) =>
  container.querySelector(`[data-square="${square}"] [data-piece]`)?.getAttribute('data-piece') ?? null;

describe('a step on the board widget', () => {
  it.each([
    ['forward one move', START_FEN, AFTER_E4, { e2: null, e4: 'wP' }],
    ['forward again', AFTER_E4, AFTER_E4_E5, { e7: null, e5: 'bP', e4: 'wP' }],
    ['back to the start', AFTER_E4_E5, START_FEN, { e2: 'wP', e7: 'bP', e4: null, e5: null }],
  ])('%s: the pieces stand on their new squares as soon as the step is rendered', (_name, from, to, expected) => {
    vi.useFakeTimers();
    try {
      const { container, rerender } = render(<BoardView fen={from} showNav={false} boardWidth={400} />);
      // The first position settles completely, whatever the widget does to take it.
      act(() => vi.runAllTimers());
      rerender(<BoardView fen={to} showNav={false} boardWidth={400} />);
      // No timer has run: what a frame drawn now would show.
      for (const [square, piece] of Object.entries(expected)) expect(pieceOn(container, square)).toBe(piece);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('how often the board widget is drawn', () => {
  /**
   * The board under a profiler, with the changes each commit made to the page: a commit that
   * changes nothing (a component finding its state as it was) draws nothing.
   */
  function profiled(fen: string) {
    const changes: number[] = [];
    const watcher = new MutationObserver(() => undefined);
    const board = (shown: string) => (
      <Profiler id="board" onRender={() => changes.push(watcher.takeRecords().length)}>
        <BoardView fen={shown} showNav={false} boardWidth={400} />
      </Profiler>
    );
    watcher.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    const view = render(board(fen));
    return { changes, show: (next: string) => act(() => view.rerender(board(next))), pieces: () => document.querySelectorAll('[data-piece]').length };
  }

  it('draws its squares and pieces once when mounted', () => {
    const { changes } = profiled(START_FEN);
    expect(changes[0]).toBeGreaterThan(0);
    expect(changes.slice(1)).toEqual(changes.slice(1).map(() => 0));
    expect(document.querySelectorAll('[data-square] [data-piece]')).toHaveLength(32);
  });

  it.each([
    ['a move', START_FEN, AFTER_E4],
    ['a move back', AFTER_E4_E5, AFTER_E4],
  ])('draws %s in one commit', (_name, from, to) => {
    const { changes, show } = profiled(from);
    changes.length = 0;
    show(to);
    expect(changes[0]).toBeGreaterThan(0);
    expect(changes.slice(1)).toEqual(changes.slice(1).map(() => 0));
  });
});

describe('moves entered on the board widget', () => {
  it('plays a move clicked on its squares, with the handlers of the latest position', () => {
    const onPlayMove = vi.fn();
    const { container, rerender } = render(<BoardView fen={START_FEN} interactive onPlayMove={onPlayMove} showNav={false} boardWidth={400} />);
    const click = (square: string) => act(() => void container.querySelector<HTMLElement>(`[data-square="${square}"]`)!.click());
    click('e2');
    click('e4');
    expect(onPlayMove).toHaveBeenLastCalledWith('e4');
    rerender(<BoardView fen={AFTER_E4} interactive onPlayMove={onPlayMove} showNav={false} boardWidth={400} />);
    click('e7');
    click('e5');
    expect(onPlayMove).toHaveBeenLastCalledWith('e5');
  });
});
