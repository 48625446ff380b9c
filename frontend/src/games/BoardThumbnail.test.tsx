import { act, render, waitFor } from '@testing-library/react';
import { http, HttpResponse } from 'msw';
import type { Game } from '../api/wire';
import { START_FEN } from '../chess';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { BoardThumbnail } from './BoardThumbnail';
import { installFakeIntersection } from './testIntersection';

setupAppTest();
const view = installFakeIntersection();

/** What each canvas had drawn on it: the glyphs with their places and colours, and the squares' fills. */
interface Drawing {
  glyphs: { glyph: string; x: number; y: number; fill: string; outlined: boolean }[];
  squares: string[];
}
const drawings = new WeakMap<HTMLCanvasElement, Drawing>();
beforeEach(() => {
  // The test page has no canvas drawing: a pen that writes down what it is asked to draw.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    const drawing: Drawing = { glyphs: [], squares: [] };
    drawings.set(this, drawing);
    const stroked = new Set<string>();
    const pen = {
      fillStyle: '',
      fillRect(this: { fillStyle: string }) {
        drawing.squares.push(String(this.fillStyle));
      },
      strokeText(glyph: string, x: number, y: number) {
        stroked.add(`${glyph} ${x} ${y}`);
      },
      fillText(this: { fillStyle: string }, glyph: string, x: number, y: number) {
        drawing.glyphs.push({ glyph, x, y, fill: String(this.fillStyle), outlined: stroked.has(`${glyph} ${x} ${y}`) });
      },
    };
    return pen as unknown as CanvasRenderingContext2D;
  } as unknown as typeof HTMLCanvasElement.prototype.getContext);
});
afterEach(() => vi.restoreAllMocks());
const drawingIn = (container: Element) => drawings.get(container.querySelector('canvas.board-thumbnail__board')!)!;

const game = (id: string): Game => ({
  id,
  source: 'lichess',
  external_game_id: `ext-${id}`,
  is_player: true,
  account_linked: true,
  has_session: false,
});
const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';

describe('BoardThumbnail', () => {
  let fetched: string[];
  beforeEach(() => {
    fetched = [];
    useAppStore.setState({ token: 't' });
    server.use(
      http.get(apiUrl('/games/pgn'), ({ request }) => {
        fetched.push(new URL(request.url).searchParams.get('game_id')!);
        return HttpResponse.json({ pgn: '1. e4 *' });
      }),
    );
  });

  it('waits for the visible area, fetches once, then shows the position to every later thumbnail at once', async () => {
    const first = render(<BoardThumbnail game={game('bt1')} size={132} orientation="white" />);
    const frame = first.container.querySelector('.board-thumbnail')!;
    expect(frame.querySelector('.board-thumbnail__placeholder')).toHaveTextContent('♟');
    expect(fetched).toEqual([]);

    act(() => view.show(frame));
    await waitFor(() => expect(frame).toHaveAttribute('data-fen', AFTER_E4));
    // A still picture of the position, 132 pixels a side: every piece, the moved pawn on e4
    // (an eighth of the side is 16.5 pixels), white pieces outlined.
    const picture = drawingIn(frame);
    expect(frame.querySelector('canvas')).toHaveAttribute('width', '132');
    expect(picture.glyphs).toHaveLength(32);
    expect(picture.glyphs.find((g) => g.x === 4.5 * 16.5 && g.y === 4.82 * 16.5)).toEqual({ glyph: '♟', x: 74.25, y: 79.53, fill: '#fff', outlined: true });
    expect(picture.glyphs.find((g) => g.glyph === '♚')).toMatchObject({ fill: '#111', outlined: false });
    // The light board, then its 32 dark squares.
    expect(picture.squares).toHaveLength(33);
    first.unmount();

    const again = render(<BoardThumbnail game={game('bt1')} size={132} orientation="black" />);
    expect(again.container.querySelector('.board-thumbnail')).toHaveAttribute('data-fen', AFTER_E4);
    // Drawn in the same frame, never an empty frame first; seen from Black's side, e4 is on the 5th file from the left.
    expect(drawingIn(again.container).glyphs).toHaveLength(32);
    expect(drawingIn(again.container).glyphs.find((g) => g.glyph === '♟' && g.y === 3.82 * 16.5 && g.x === 3.5 * 16.5)).toMatchObject({ fill: '#fff' });
    expect(view.observed(again.container.querySelector('.board-thumbnail')!)).toBe(false);
    expect(fetched).toEqual(['ext-bt1']);
  });

  it('shares the request of two thumbnails of one game', async () => {
    const { container } = render(
      <>
        <BoardThumbnail game={game('bt2')} size={60} orientation="white" />
        <BoardThumbnail game={{ ...game('bt2'), source: 'import' }} size={60} orientation="white" />
      </>,
    );
    const frames = container.querySelectorAll('.board-thumbnail');
    act(() => frames.forEach((frame) => view.show(frame)));
    await waitFor(() => frames.forEach((frame) => expect(frame).toHaveAttribute('data-fen', AFTER_E4)));
    expect(fetched).toEqual(['ext-bt2']);
  });

  it('keeps an answer that arrives after the thumbnail was removed for the next one', async () => {
    const { container, unmount } = render(<BoardThumbnail game={{ ...game('bt3'), external_game_id: null }} size={60} orientation="white" />);
    act(() => view.show(container.querySelector('.board-thumbnail')!));
    unmount();
    await act(async () => undefined);
    const again = render(<BoardThumbnail game={game('bt3')} size={60} orientation="white" />);
    await waitFor(() => expect(again.container.querySelector('.board-thumbnail')).toHaveAttribute('data-fen', START_FEN));
  });
});
