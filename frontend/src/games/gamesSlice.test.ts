import { http, HttpResponse } from 'msw';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import type { Game } from '../api/wire';
import { gamesQuery } from './gamesSlice';

setupAppTest();

const game = (id: string) => ({ id, source: 'import', is_player: true, account_linked: false, has_session: false }) as Game;
const page = (from: number, n: number) => Array.from({ length: n }, (_, i) => game(`g${from + i}`));

describe('gamesQuery', () => {
  it.each([
    [{ ownership: 'all', source: 'all', analyzed: 'all' }, 0, { limit: 20, offset: 0 }],
    [{ ownership: 'mine', source: 'lichess', analyzed: 'yes' }, 40, { limit: 20, offset: 40, source: 'lichess', analyzed: 'true', ownership: 'mine' }],
    [{ ownership: 'subscribed', source: 'import', analyzed: 'no' }, 0, { limit: 20, offset: 0, source: 'import', analyzed: 'false', ownership: 'subscribed' }],
  ] as const)('%o at offset %i', (filters, offset, expected) => {
    expect(gamesQuery(filters, offset)).toEqual(expected);
  });
});

describe('loadGames', () => {
  const requests: string[] = [];
  beforeEach(() => {
    requests.length = 0;
    useAppStore.setState({ token: 't' });
    server.use(
      http.get(apiUrl('/games'), ({ request }) => {
        const url = new URL(request.url);
        requests.push(url.search);
        const offset = Number(url.searchParams.get('offset'));
        return HttpResponse.json(page(offset, offset === 0 ? 20 : 3));
      }),
    );
  });

  it('loads a first page, then appends the next and stops when a page is short', async () => {
    await useAppStore.getState().loadGames({ source: 'lichess' });
    expect(useAppStore.getState()).toMatchObject({ gamesOffset: 20, gamesHasMore: true, isLoadingGames: false });
    await useAppStore.getState().loadMoreGames();
    const state = useAppStore.getState();
    expect(state.games.map((g) => g.id)).toEqual(page(0, 20).concat(page(20, 3)).map((g) => g.id));
    expect(state).toMatchObject({ gamesOffset: 23, gamesHasMore: false });
    await state.loadMoreGames();
    expect(requests).toEqual(['?limit=20&offset=0&source=lichess', '?limit=20&offset=20&source=lichess']);
  });

  it('keeps the list and ends loading when the request fails', async () => {
    useAppStore.setState({ games: [game('old')], gamesOffset: 1 });
    server.use(http.get(apiUrl('/games'), () => HttpResponse.json({ detail: 'down' }, { status: 500 })));
    await expect(useAppStore.getState().loadGames({}, false)).resolves.toBeUndefined();
    expect(useAppStore.getState()).toMatchObject({ games: [game('old')], isLoadingGames: false });
  });

  it('puts an added game at the head without duplicating it', () => {
    useAppStore.setState({ games: [game('a'), game('b')] });
    useAppStore.getState().addGameToList(game('b'));
    expect(useAppStore.getState().games.map((g) => g.id)).toEqual(['b', 'a']);
  });
});

describe('syncPlatformGames', () => {
  it('posts the sync and reloads the list from the start', async () => {
    const bodies: unknown[] = [];
    useAppStore.setState({ token: 't', gamesOffset: 40 });
    server.use(
      http.post(apiUrl('/games/sync'), async ({ request }) => {
        bodies.push(await request.json());
        return HttpResponse.json({ synced: 2 });
      }),
      http.get(apiUrl('/games'), () => HttpResponse.json(page(0, 2))),
    );
    await expect(useAppStore.getState().syncPlatformGames('lichess', 'magnus')).resolves.toEqual({ synced: 2 });
    expect(bodies).toEqual([{ platform: 'lichess', username: 'magnus', limit: 200 }]);
    expect(useAppStore.getState()).toMatchObject({ gamesOffset: 2, gamesHasMore: false });
  });

  it('propagates a failed sync without reloading', async () => {
    let listed = false;
    useAppStore.setState({ token: 't' });
    server.use(
      http.post(apiUrl('/games/sync'), () => HttpResponse.json({ detail: 'Could not reach lichess.org' }, { status: 502 })),
      http.get(apiUrl('/games'), () => {
        listed = true;
        return HttpResponse.json([]);
      }),
    );
    await expect(useAppStore.getState().syncPlatformGames('lichess', 'x')).rejects.toThrow('Could not reach lichess.org');
    expect(listed).toBe(false);
  });
});
