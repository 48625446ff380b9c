import { http, HttpResponse } from 'msw';
import type { Game } from '../api/wire';
import { START_FEN } from '../chess';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { cachedThumbnailFen, loadThumbnailFen } from './thumbnailPositions';

setupAppTest();

// The cache lives for the run, so every test uses game ids of its own.
const siteGame = (id: string): Game => ({
  id,
  source: 'lichess',
  external_game_id: `ext-${id}`,
  is_player: true,
  account_linked: true,
  has_session: false,
});

const FOOLS_MATE = '[White "a"]\n[Black "b"]\n\n1. f3 e5 2. g4 Qh4# 0-1';
const FOOLS_MATE_FEN = 'rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3';

describe('loadThumbnailFen', () => {
  let fetched: string[];
  beforeEach(() => {
    fetched = [];
    useAppStore.setState({ token: 't' });
  });
  const serve = (answer: () => Response) =>
    server.use(
      http.get(apiUrl('/games/pgn'), ({ request }) => {
        fetched.push(new URL(request.url).searchParams.get('game_id')!);
        return answer();
      }),
    );

  it('shares one request between concurrent callers and caches the result', async () => {
    serve(() => HttpResponse.json({ pgn: FOOLS_MATE }));
    const game = siteGame('t1');
    const [a, b] = await Promise.all([loadThumbnailFen(game), loadThumbnailFen(game)]);
    expect([a, b]).toEqual([FOOLS_MATE_FEN, FOOLS_MATE_FEN]);
    expect(await loadThumbnailFen(game)).toBe(FOOLS_MATE_FEN);
    expect(cachedThumbnailFen('t1')).toBe(FOOLS_MATE_FEN);
    expect(fetched).toEqual(['ext-t1']);
  });

  it('caches a failed fetch as the initial position and does not retry it', async () => {
    serve(() => HttpResponse.json({ detail: 'Game not found' }, { status: 404 }));
    const game = siteGame('t2');
    expect(await loadThumbnailFen(game)).toBe(START_FEN);
    expect(await loadThumbnailFen(game)).toBe(START_FEN);
    expect(fetched).toEqual(['ext-t2']);
  });

  it('shows a site game without a site id at the initial position without a request', async () => {
    serve(() => HttpResponse.json({ pgn: FOOLS_MATE }));
    expect(await loadThumbnailFen({ ...siteGame('t4'), external_game_id: null })).toBe(START_FEN);
    expect(fetched).toEqual([]);
  });

  it.each([
    ['a game', FOOLS_MATE, FOOLS_MATE_FEN],
    ['a position alone', '[FEN "8/8/8/8/8/8/4k3/4K3 w - - 0 1"]\n\n*', '8/8/8/8/8/8/4k3/4K3 w - - 0 1'],
  ])('shows %s added by hand at its own final position, fetched by its own id', async (_name, pgn, fen) => {
    serve(() => HttpResponse.json({ pgn }));
    const id = `t-import-${fen.length}`;
    expect(await loadThumbnailFen({ ...siteGame(id), source: 'import', external_game_id: null })).toBe(fen);
    expect(fetched).toEqual([id]);
  });
});
