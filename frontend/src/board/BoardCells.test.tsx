import { act, render } from '@testing-library/react';
import { forwardRef, type ReactNode } from 'react';
import { Chessboard } from 'react-chessboard';
import type { CustomSquareProps, CustomSquareRenderer, CustomSquareStyles } from 'react-chessboard/dist/chessboard/types';
import { START_FEN } from '../chess';

// The real widget, as the build edits it: a square is drawn again only when what it shows
// changes, and a square left alone still acts on the board's latest state.
const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
const AFTER_E4_E5 = 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2';
const RING = { boxShadow: 'inset 0 0 0 3px gold' };

function countingBoard() {
  const drawn: string[] = [];
  const CountingSquare = forwardRef<HTMLDivElement, { square: string; style: CustomSquareProps['style']; children?: ReactNode }>(function CountingSquare(
    { square, style, children },
    ref,
  ) {
    drawn.push(square);
    return (
      <div ref={ref} style={style}>
        {children}
      </div>
    );
  });
  const board = (position: string, extra: Partial<Parameters<typeof Chessboard>[0]> = {}) => (
    <Chessboard id="cells" position={position} boardWidth={400} animationDuration={0} customSquare={CountingSquare as unknown as CustomSquareRenderer} {...extra} />
  );
  return { drawn, board };
}

describe('the squares drawn by a step', () => {
  it.each([
    ['a move', START_FEN, AFTER_E4, ['e2', 'e4']],
    ['the next move, its ring moving along', AFTER_E4, AFTER_E4_E5, ['e2', 'e4', 'e5', 'e7']],
    ['a move back, its ring going back', AFTER_E4_E5, AFTER_E4, ['e2', 'e4', 'e5', 'e7']],
  ])('%s draws only the squares that change', (_name, from, to, expected) => {
    const { drawn, board } = countingBoard();
    const rings = (fen: string): CustomSquareStyles => (fen === AFTER_E4 ? { e2: RING, e4: RING } : fen === AFTER_E4_E5 ? { e7: RING, e5: RING } : {});
    const { rerender } = render(board(from, { customSquareStyles: rings(from) }));
    drawn.length = 0;
    act(() => rerender(board(to, { customSquareStyles: rings(to) })));
    expect([...new Set(drawn)].sort()).toEqual(expected);
  });

  it('draws every square again when the board changes size or side', () => {
    const { drawn, board } = countingBoard();
    const { rerender } = render(board(START_FEN));
    for (const extra of [{ boardWidth: 320 }, { boardWidth: 320, boardOrientation: 'black' as const }]) {
      drawn.length = 0;
      act(() => rerender(board(START_FEN, extra)));
      expect(new Set(drawn).size).toBe(64);
    }
  });

  it('draws a square again when only its highlight changes, also to one of equal content', () => {
    const { drawn, board } = countingBoard();
    const { rerender } = render(board(START_FEN, { customSquareStyles: { d4: RING } }));
    drawn.length = 0;
    act(() => rerender(board(START_FEN, { customSquareStyles: { d4: { ...RING } } })));
    expect(drawn).toEqual([]);
    act(() => rerender(board(START_FEN, { customSquareStyles: { d4: { boxShadow: 'none' } } })));
    expect([...new Set(drawn)]).toEqual(['d4']);
  });
});

describe('a square left alone by a step', () => {
  it('calls the latest click handler, with the piece standing on it now', () => {
    const { board } = countingBoard();
    const first = vi.fn();
    const latest = vi.fn();
    const { container, rerender } = render(board(START_FEN, { onSquareClick: first }));
    act(() => rerender(board(AFTER_E4, { onSquareClick: latest })));
    // d2 was not drawn again by the move; its click still reaches the handler of the new render.
    act(() => void container.querySelector<HTMLElement>('[data-square="d2"]')!.click());
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledWith('d2', 'wP');
  });

  it('lets a piece be dragged as the latest rule says', () => {
    const { drawn, board } = countingBoard();
    const whiteOnly = ({ piece }: { piece: string }) => piece.startsWith('w');
    const blackOnly = ({ piece }: { piece: string }) => piece.startsWith('b');
    const { rerender } = render(board(START_FEN, { isDraggablePiece: whiteOnly }));
    drawn.length = 0;
    act(() => rerender(board(AFTER_E4, { isDraggablePiece: blackOnly })));
    // Every piece changes whether it can be dragged, so its square is drawn again, and so is e2, emptied.
    expect(new Set(drawn).size).toBe(33);
    const cursor = (square: string) => document.querySelector<HTMLElement>(`[data-square="${square}"] [data-piece]`)!.style.cursor;
    expect(cursor('e7')).toBe('-webkit-grab');
    expect(cursor('d2')).toBe('default');
  });
});
