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
    // A still picture of the position: every piece, the moved pawn on e4.
    const pieces = [...frame.querySelectorAll('.board-thumbnail__piece')];
    expect(pieces).toHaveLength(32);
    expect(pieces.find((p) => p.getAttribute('x') === '4.5' && p.getAttribute('y') === '4.82')).toHaveTextContent('♟');
    first.unmount();

    const again = render(<BoardThumbnail game={game('bt1')} size={132} orientation="black" />);
    expect(again.container.querySelector('.board-thumbnail')).toHaveAttribute('data-fen', AFTER_E4);
    // Drawn in the same frame, never an empty frame first.
    expect(again.container.querySelectorAll('.board-thumbnail__piece')).toHaveLength(32);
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
