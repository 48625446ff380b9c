import { http, HttpResponse } from 'msw';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import type { Game } from '../api/wire';
import { START_FEN } from '../chess';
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

  it.each([
    ['an append', false],
    ['a reset', true],
  ])('reports a failed %s load and keeps the list and filters as they were', async (_, reset) => {
    useAppStore.setState({ games: [game('old')], gamesOffset: 1, gamesHasMore: false });
    server.use(http.get(apiUrl('/games'), () => HttpResponse.json({ detail: 'Service unavailable' }, { status: 503 })));
    await expect(useAppStore.getState().loadGames({ source: 'lichess' }, reset)).resolves.toBeUndefined();
    expect(useAppStore.getState()).toMatchObject({
      games: [game('old')],
      gamesOffset: 1,
      gamesHasMore: false,
      isLoadingGames: false,
      gamesLoadError: 'Service unavailable',
    });
    if (reset) expect(useAppStore.getState().gamesFilters.source).toBe('all');
  });

  it('clears the load error once a load succeeds', async () => {
    useAppStore.setState({ gamesLoadError: 'Service unavailable' });
    await useAppStore.getState().loadGames();
    expect(useAppStore.getState().gamesLoadError).toBeNull();
  });

  it('does not bring back the old list when a newer load has started meanwhile', async () => {
    let failFirst = true;
    server.use(
      http.get(apiUrl('/games'), () => {
        if (failFirst) {
          failFirst = false;
          return HttpResponse.json({ detail: 'down' }, { status: 500 });
        }
        return HttpResponse.json(page(100, 2));
      }),
    );
    useAppStore.setState({ games: [game('old')] });
    const first = useAppStore.getState().loadGames();
    const second = useAppStore.getState().loadGames();
    await Promise.all([first, second]);
    expect(useAppStore.getState().games.map((g) => g.id)).toEqual(['g100', 'g101']);
  });

  it('puts an added game at the head without duplicating it', () => {
    useAppStore.setState({ games: [game('a'), game('b')] });
    useAppStore.getState().addGameToList(game('b'));
    expect(useAppStore.getState().games.map((g) => g.id)).toEqual(['b', 'a']);
  });
});

describe('loads that overlap', () => {
  // Each list request waits until the test answers it with a page of games; requests of one
  // query are answered in the order they were sent.
  const waiting: { search: string; resolve(games: Game[]): void }[] = [];
  const answer = (search: string, games: Game[]) => {
    const at = waiting.findIndex((w) => w.search === search);
    expect(at).toBeGreaterThanOrEqual(0);
    waiting.splice(at, 1)[0].resolve(games);
  };
  beforeEach(() => {
    waiting.length = 0;
    useAppStore.setState({ token: 't' });
    server.use(
      http.get(apiUrl('/games'), async ({ request }) => {
        const games = await new Promise<Game[]>((resolve) => waiting.push({ search: new URL(request.url).search, resolve }));
        return HttpResponse.json(games);
      }),
    );
  });
  const ids = () => useAppStore.getState().games.map((g) => g.id);

  it.each([
    [
      'a next page answered after a filter has started the list afresh',
      [() => useAppStore.getState().loadMoreGames(), () => useAppStore.getState().loadGames({ ownership: 'mine' })],
      [['?limit=20&offset=0&ownership=mine', page(500, 2)], ['?limit=20&offset=20', page(20, 20)]],
      ['g500', 'g501'],
    ],
    [
      'a first page of earlier filters answered after that of the filters chosen since',
      [() => useAppStore.getState().loadGames({ ownership: 'mine' }), () => useAppStore.getState().loadGames({ ownership: 'subscribed' })],
      [['?limit=20&offset=0&ownership=subscribed', page(700, 1)], ['?limit=20&offset=0&ownership=mine', page(500, 2)]],
      ['g700'],
    ],
    [
      'two first pages of the same filters (two syncs ending together)',
      [() => useAppStore.getState().loadGames(), () => useAppStore.getState().loadGames()],
      [['?limit=20&offset=0', page(800, 1)], ['?limit=20&offset=0', page(900, 1)]],
      ['g900'],
    ],
  ] as const)('%s shows the list the filters ask for', async (_, starts, answers, shown) => {
    useAppStore.setState({ games: page(0, 20), gamesOffset: 20, gamesHasMore: true });
    const first = starts[0]();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    const second = starts[1]();
    await vi.waitFor(() => expect(waiting).toHaveLength(2));
    answer(answers[0][0], [...answers[0][1]]);
    await vi.waitFor(() => expect(ids()).toEqual(answers[0][1].map((g) => g.id)));
    // The other load is still under way: the list is still loading.
    expect(useAppStore.getState().isLoadingGames).toBe(true);
    answer(answers[1][0], [...answers[1][1]]);
    await Promise.all([first, second]);
    expect(ids()).toEqual(shown);
    expect(useAppStore.getState()).toMatchObject({ isLoadingGames: false, gamesOffset: shown.length });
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

describe('startSessionFromGame', () => {
  const created: unknown[] = [];
  const resumed: unknown[] = [];
  const original = useAppStore.getState();
  const requests: string[] = [];

  beforeEach(() => {
    created.length = 0;
    resumed.length = 0;
    requests.length = 0;
    useAppStore.setState({
      token: 't',
      createManualSession: async (input) => {
        created.push(input);
        useAppStore.setState({ coachingSessionId: 'new-session' });
      },
      resumeCoachingSession: async (session) => {
        resumed.push(session);
      },
    });
    server.events.on('request:start', ({ request }) => {
      const url = new URL(request.url);
      requests.push(url.pathname.replace(/^.*\/api\/v1/, '') + url.search);
    });
  });
  afterEach(() => {
    server.events.removeAllListeners();
    useAppStore.setState({ createManualSession: original.createManualSession, resumeCoachingSession: original.resumeCoachingSession });
  });

  const siteGame = { ...game('s1'), source: 'chessdotcom', external_game_id: 'daily:9', external_game_type: 'daily', white_player: 'W', black_player: 'B', player_color: 'black' } as Game;

  it('resumes the session a game already has', async () => {
    server.use(http.get(apiUrl('/coaching-sessions/:id'), ({ params }) => HttpResponse.json({ id: params.id, status: 'active' })));
    await useAppStore.getState().startSessionFromGame({ ...siteGame, has_session: true, session_id: 'old' });
    expect(resumed).toEqual([{ id: 'old', status: 'active' }]);
    expect(created).toEqual([]);
    expect(requests).toEqual(['/coaching-sessions/old']);
  });

  it('opens a session on the site PGN, from its FEN tag, and marks the list entry', async () => {
    const pgn = '[FEN "8/8/8/8/8/8/4k3/4K3 w - - 0 1"]\n\n1. Kd1 *';
    server.use(http.get(apiUrl('/games/pgn'), () => HttpResponse.json({ pgn })));
    useAppStore.setState({ games: [game('a'), siteGame] });
    await useAppStore.getState().startSessionFromGame(siteGame);
    expect(requests).toEqual(['/games/pgn?platform=chessdotcom&game_id=daily%3A9&game_type=daily']);
    expect(created).toEqual([
      { fen: '8/8/8/8/8/8/4k3/4K3 w - - 0 1', pgn, name: 'W vs B', game_id: 's1', player_color: 'black' },
    ]);
    expect(useAppStore.getState().games[1]).toMatchObject({ id: 's1', has_session: true, session_id: 'new-session' });
    expect(useAppStore.getState().games[0]).toEqual(game('a'));
  });

  it('starts from the initial position when the PGN fetch fails', async () => {
    server.use(http.get(apiUrl('/games/pgn'), () => HttpResponse.json({ detail: 'Game not found' }, { status: 404 })));
    await useAppStore.getState().startSessionFromGame({ ...siteGame, white_player: null });
    await useAppStore.getState().startSessionFromGame({ ...game('i'), external_game_id: 'x' });
    expect(requests).toEqual([
      '/games/pgn?platform=chessdotcom&game_id=daily%3A9&game_type=daily',
      '/games/pgn?platform=import&game_id=i',
    ]);
    expect(created).toEqual([
      { fen: START_FEN, pgn: null, name: '', game_id: 's1', player_color: 'black' },
      { fen: START_FEN, pgn: null, name: '', game_id: 'i' },
    ]);
  });

  it('opens a game added by hand on its stored moves, fetched by its own id', async () => {
    const pgn = '[White "A"]\n[Black "B"]\n\n1. e4 e5 2. Nf3 *';
    server.use(http.get(apiUrl('/games/pgn'), () => HttpResponse.json({ pgn })));
    await useAppStore.getState().startSessionFromGame({ ...game('i'), white_player: 'A', black_player: 'B' });
    expect(requests).toEqual(['/games/pgn?platform=import&game_id=i']);
    expect(created).toEqual([{ fen: START_FEN, pgn, name: 'A vs B', game_id: 'i' }]);
  });

  it('throws what the session service throws', async () => {
    useAppStore.setState({
      createManualSession: async () => {
        throw new Error('Could not create the session');
      },
    });
    await expect(useAppStore.getState().startSessionFromGame(game('i'))).rejects.toThrow('Could not create the session');
  });
});

describe('importGameFromUrl', () => {
  it('imports by address alone and puts the record at the head of the list', async () => {
    const bodies: unknown[] = [];
    useAppStore.setState({ token: 't', games: [game('a')] });
    server.use(
      http.post(apiUrl('/games/import'), async ({ request }) => {
        bodies.push(await request.json());
        return HttpResponse.json(game('u'));
      }),
    );
    await expect(useAppStore.getState().importGameFromUrl('https://lichess.org/abc')).resolves.toEqual(game('u'));
    expect(bodies).toEqual([{ url: 'https://lichess.org/abc' }]);
    expect(useAppStore.getState().games.map((g) => g.id)).toEqual(['u', 'a']);
  });
});
