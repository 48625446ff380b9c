import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import { useEffect } from 'react';
import type { Game, UserAccounts } from '../api/wire';
import { MemoryRouter, useRouter } from '../shell/router';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { GamesPage } from './GamesPage';
import { installFakeIntersection } from './testIntersection';

const { bridge } = setupAppTest();

const game = (id: string, fields: Partial<Game> = {}): Game => ({
  id,
  source: 'import',
  white_player: `white-${id}`,
  black_player: `black-${id}`,
  is_player: false,
  account_linked: true,
  has_session: false,
  ...fields,
});
const page = (from: number, n: number) => Array.from({ length: n }, (_, i) => game(`g${from + i}`));

const ACCOUNTS: UserAccounts = {
  email: 'a@b.c',
  has_password: true,
  has_google: false,
  show_onboarding_wizard: false,
  lichess_usernames: ['lich1'],
  chessdotcom_usernames: ['cdc1'],
};

/** The page under the router, starting on "/games"; the current path is shown beside it. */
function Harness() {
  const { path, replace } = useRouter();
  useEffect(() => replace('/games'), [replace]);
  return (
    <>
      <output data-testid="path">{path}</output>
      <GamesPage />
    </>
  );
}
const renderPage = () =>
  render(
    <MemoryRouter>
      <Harness />
    </MemoryRouter>,
  );
const path = () => screen.getByTestId('path').textContent;

/** Serves GET /games with `answer` and records each query. */
function serveGames(answer: (query: URLSearchParams) => Response) {
  const queries: string[] = [];
  server.use(
    http.get(apiUrl('/games'), ({ request }) => {
      const url = new URL(request.url);
      queries.push(url.search);
      return answer(url.searchParams);
    }),
  );
  return queries;
}

// Nothing comes into view unless a test says so: thumbnails stay placeholders, paging waits.
const observers = installFakeIntersection();

const showSentinel = () => act(() => observers.show(screen.getByTestId('games-sentinel')));

const original = useAppStore.getState();
beforeEach(() => useAppStore.setState({ token: 't' }));
afterEach(() =>
  useAppStore.setState({
    startSessionFromGame: original.startSessionFromGame,
    syncPlatformGames: original.syncPlatformGames,
  }),
);

describe('the library', () => {
  it('asks for a guard sign-in when signed out', () => {
    useAppStore.setState({ token: null });
    renderPage();
    expect(screen.getByText('Sign in to see your games.')).toBeInTheDocument();
  });

  it('loads the first page on opening and shows the cards newest first, the active game leading', async () => {
    const games = [
      game('a', { played_at: '2024-01-01T00:00:00Z', white_player: 'alice', black_player: 'bob', is_player: true, player_color: 'white', result: '1-0', time_control: '600+5', source: 'lichess', external_game_id: 'aBcD1234' }),
      game('b', { played_at: '2024-06-01T00:00:00Z', result: '*' }),
      game('c', { session_id: 's-active', has_session: true, white_player: 'carol', black_player: 'dave' }),
      game('d', { is_player: true, player_color: 'black', account_linked: false, result: '1/2-1/2', has_session: true, session_id: 's-old' }),
    ];
    server.use(http.get(apiUrl('/games/pgn'), () => HttpResponse.json({ pgn: '1. e4 *' })));
    const queries = serveGames(() => HttpResponse.json(games));
    useAppStore.setState({ coachingSessionId: 's-active', gamesFilters: { ownership: 'mine', source: 'all', analyzed: 'all' } });
    const { container } = renderPage();

    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(4));
    expect(queries).toEqual(['?limit=20&offset=0&ownership=mine']);
    const order = [...container.querySelectorAll('.game-card')].map((card) => card.getAttribute('data-game-id'));
    expect(order).toEqual(['c', 'b', 'a', 'd']);
    expect(screen.getByText('Active session: carol vs dave')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '→ Resume coaching' })).toBeInTheDocument();

    const card = (id: string) => within(container.querySelector<HTMLElement>(`[data-game-id="${id}"]`)!);
    expect(card('c').getByText('Active')).toBeInTheDocument();
    expect(card('d').getByText('✓ Reviewed')).toBeInTheDocument();
    // The marks stand off the board's top corner, and off the chip line, which a narrow card's time,
    // site and "unlinked" chips fill.
    for (const mark of [card('c').getByText('Active'), card('d').getByText('✓ Reviewed')]) {
      expect(mark.closest('.game-card__board')).toBeNull();
      expect(mark.closest('.game-card__chips')).toBeNull();
    }
    expect(card('a').getByText('You')).toBeInTheDocument();
    expect(card('a').getByText('✓ Win')).toBeInTheDocument();
    expect(card('a').getByText('⏱ 10m')).toBeInTheDocument();
    expect(card('a').getByText('♞ Lichess')).toBeInTheDocument();
    expect(card('a').getByText('Start review →')).toBeInTheDocument();
    expect(card('b').queryByText('*')).toBeNull();
    expect(card('d').getByText('= Draw')).toBeInTheDocument();
    expect(card('d').getByText('unlinked')).toHaveAttribute('title', 'The account that played this game is no longer linked');
    expect(card('d').queryByText('Start review →')).toBeNull();
    expect(card('b').queryByRole('button', { name: 'Open in browser' })).toBeNull();

    await userEvent.click(card('a').getByRole('button', { name: 'Open in browser' }));
    expect(bridge().invokes.filter((call) => call.name === 'opener:open_url')).toEqual([
      { name: 'opener:open_url', args: { url: 'https://lichess.org/aBcD1234' } },
    ]);
    expect(path()).toBe('/games');
  });

  it.each([
    [1, 'all', '1 game ready to review'],
    [2, 'all', '2 games ready to review'],
    [2, 'no', '2 games ready to review'],
    [1, 'yes', '1 game reviewed'],
    [3, 'yes', '3 games reviewed'],
  ] as const)('counts %i loaded game(s) with the review filter "%s" in the subtitle', async (n, analyzed, text) => {
    serveGames(() => HttpResponse.json(page(0, n)));
    useAppStore.setState((state) => ({ gamesFilters: { ...state.gamesFilters, analyzed } }));
    renderPage();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('shows a failed load in the error line instead of an empty library, and keeps the list on a failed refresh', async () => {
    let down = true;
    serveGames(() => (down ? HttpResponse.json({ detail: 'The service is unavailable' }, { status: 500 }) : HttpResponse.json(page(0, 2))));
    const { container } = renderPage();
    expect(await screen.findByText('The service is unavailable')).toBeInTheDocument();
    expect(screen.queryByText("Let's bring in your games")).toBeNull();
    expect(screen.getByText('Your games, ready for review')).toBeInTheDocument();

    down = false;
    await userEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(2));
    expect(screen.queryByText('The service is unavailable')).toBeNull();

    down = true;
    await userEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByText('The service is unavailable')).toBeInTheDocument();
    expect(container.querySelectorAll('.game-card')).toHaveLength(2);
  });
});

describe('filters and empty states', () => {
  it('sends each filter change as a reset load and offers to clear filters when nothing matches', async () => {
    const queries = serveGames(() => HttpResponse.json([]));
    renderPage();
    expect(await screen.findByText("Let's bring in your games")).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: 'Reviewed' }));
    await userEvent.click(screen.getByRole('button', { name: 'Subscribed' }));
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Platform' }), 'Manual');
    expect(await screen.findByText('No games match these filters')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Reviewed' })).toHaveClass('segmented--active');
    expect(screen.getByRole('button', { name: 'Subscribed' })).toHaveClass('pill-toggle--active');

    await userEvent.click(screen.getByRole('button', { name: 'Clear filters' }));
    await screen.findByText("Let's bring in your games");
    expect(queries).toEqual([
      '?limit=20&offset=0',
      '?limit=20&offset=0&analyzed=true',
      '?limit=20&offset=0&analyzed=true&ownership=subscribed',
      '?limit=20&offset=0&source=import&analyzed=true&ownership=subscribed',
      '?limit=20&offset=0',
    ]);
  });

  it('empties the grid at once when a filter changes', async () => {
    let release: () => void = () => undefined;
    serveGames((query) =>
      query.get('analyzed')
        ? new Promise<Response>((resolve) => (release = () => resolve(HttpResponse.json([game('later')])))) as unknown as Response
        : HttpResponse.json(page(0, 3)),
    );
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(3));
    await userEvent.click(screen.getByRole('button', { name: 'To review' }));
    expect(container.querySelectorAll('.game-card')).toHaveLength(0);
    expect(screen.queryByText('No games match these filters')).toBeNull();
    act(() => release());
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(1));
  });

  it('offers the sync buttons of linked accounts, showing "Syncing…" and a failure', async () => {
    serveGames(() => HttpResponse.json([]));
    let finish: (error?: Error) => void = () => undefined;
    const calls: string[] = [];
    useAppStore.setState({
      userAccounts: ACCOUNTS,
      syncPlatformGames: (platform, username) => {
        calls.push(`${platform}:${username}`);
        return new Promise((resolve, reject) => (finish = (error) => (error ? reject(error) : resolve({ platform, username, fetched: 0, imported: 0, skipped_duplicates: 0 }))));
      },
    });
    renderPage();
    expect(await screen.findByText('No games yet')).toBeInTheDocument();
    expect(screen.getByText('Sync one of your linked accounts to import your latest games.')).toBeInTheDocument();
    const chips = screen.getAllByRole('button', { name: /^↻ .* · / }).map((chip) => chip.textContent);
    expect(chips).toEqual(['↻ lich1 · lichess', '↻ cdc1 · chess.com']);

    await userEvent.click(screen.getByRole('button', { name: '↻ Sync cdc1' }));
    expect(calls).toEqual(['chessdotcom:cdc1']);
    const syncing = screen.getAllByRole('button', { name: 'Syncing…' });
    expect(syncing).toHaveLength(2);
    syncing.forEach((button) => expect(button).toBeDisabled());
    act(() => finish(new Error('')));
    expect(await screen.findByText('Sync failed')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '↻ Sync cdc1' })).toBeEnabled();
  });

  it('opens the Link dialog and the Add Game dialog from the first-run empty state', async () => {
    serveGames(() => HttpResponse.json([]));
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Link an account' }));
    expect(screen.getByRole('dialog', { name: 'Link a chess account' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Done' }));
    await userEvent.click(screen.getByRole('button', { name: 'or import a single game manually' }));
    expect(screen.getByRole('dialog', { name: 'Add Game' })).toBeInTheDocument();
  });

  it.each([
    ['Escape', () => userEvent.keyboard('{Escape}')],
    ['"Done"', async () => (screen.getByRole('button', { name: 'Done' }).focus(), await userEvent.keyboard('{Enter}'))],
  ])('%s on the Link dialog, once games came in and took away its opener, hands the focus to the first game', async (_, close) => {
    let record: UserAccounts = { ...ACCOUNTS, lichess_usernames: [], chessdotcom_usernames: [] };
    const games: Game[] = [];
    server.use(
      http.get(apiUrl('/auth/me'), () => HttpResponse.json(record)),
      http.post(apiUrl('/auth/platform/validate'), () => HttpResponse.json({ platform: 'lichess', username: 'Linked' })),
      http.put(apiUrl('/auth/me'), async ({ request }) => {
        record = { ...record, ...((await request.json()) as Partial<UserAccounts>) };
        return HttpResponse.json(record);
      }),
      // The account's games are there once it is linked.
      http.post(apiUrl('/games/sync'), () => (games.push(game('g1'), game('g2')), HttpResponse.json({}))),
    );
    serveGames(() => HttpResponse.json(games));
    useAppStore.setState({ userAccounts: record });
    render(
      <MemoryRouter>
        <main>
          <Harness />
        </main>
      </MemoryRouter>,
    );
    const opener = await screen.findByRole('button', { name: 'Link an account' });
    opener.focus();
    await userEvent.keyboard('{Enter}');
    await userEvent.type(screen.getByPlaceholderText('lichess username'), 'linked{Enter}');
    await waitFor(() => expect(document.querySelectorAll('.game-card')).toHaveLength(2));
    expect(opener.isConnected).toBe(false);

    await close();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(document.querySelector('.game-card'));
  });
});

describe('paging', () => {
  it('loads the next page when the sentinel shows and removes it after a short page', async () => {
    const queries = serveGames((query) => HttpResponse.json(query.get('offset') === '0' ? page(0, 20) : page(20, 20 - 15)));
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    showSentinel();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(25));
    expect(queries).toEqual(['?limit=20&offset=0', '?limit=20&offset=20']);
    expect(screen.queryByTestId('games-sentinel')).toBeNull();
  });

  it('loads the next page when the last card takes the focus, as Tab brings it without showing the sentinel', async () => {
    const queries = serveGames((query) => HttpResponse.json(page(Number(query.get('offset')), 20)));
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    const cards = () => [...container.querySelectorAll<HTMLElement>('.game-card')];
    act(() => cards()[18].focus());
    expect(queries).toEqual(['?limit=20&offset=0']);
    act(() => cards()[19].focus());
    await waitFor(() => expect(cards()).toHaveLength(40));
    expect(queries).toEqual(['?limit=20&offset=0', '?limit=20&offset=20']);
    // The focus stays where it was, and the next Tab finds the first card of the new page after it.
    expect(document.activeElement).toBe(cards()[19]);
  });

  it('keeps the sentinel after a full last page, then drops it when the next page is empty', async () => {
    const queries = serveGames((query) => HttpResponse.json(query.get('offset') === '0' ? page(0, 20) : []));
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    expect(screen.getByTestId('games-sentinel')).toBeInTheDocument();
    showSentinel();
    await waitFor(() => expect(screen.queryByTestId('games-sentinel')).toBeNull());
    expect(queries).toEqual(['?limit=20&offset=0', '?limit=20&offset=20']);
    expect(container.querySelectorAll('.game-card')).toHaveLength(20);
  });

  it('does not ask again and again for a page that failed while the sentinel stays in view', async () => {
    let down = false;
    const queries = serveGames((query) =>
      down ? HttpResponse.json({ detail: 'The service is unavailable' }, { status: 503 }) : HttpResponse.json(page(Number(query.get('offset')), 20)),
    );
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    down = true;
    observers.keepInView((element) => element.getAttribute('data-testid') === 'games-sentinel');
    showSentinel();
    expect(await screen.findByText('The service is unavailable')).toBeInTheDocument();
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(queries).toEqual(['?limit=20&offset=0', '?limit=20&offset=20']);
    expect(container.querySelectorAll('.game-card')).toHaveLength(20);

    // Once the service answers again, the sentinel seen anew brings the next page.
    down = false;
    showSentinel();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(40));
    expect(screen.queryByText('The service is unavailable')).toBeNull();
  });
});

describe('starting a session from a card', () => {
  it('starts one session at a time, shows "Loading…" on its card and goes to the coach view', async () => {
    serveGames(() => HttpResponse.json(page(0, 2)));
    const started: string[] = [];
    let finish: () => void = () => undefined;
    useAppStore.setState({
      startSessionFromGame: (g) => {
        started.push(g.id);
        return new Promise<void>((resolve) => (finish = resolve));
      },
    });
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(2));
    const [first, second] = container.querySelectorAll<HTMLElement>('.game-card');
    await userEvent.click(first);
    expect(within(first).getByText('Loading…')).toBeInTheDocument();
    expect(first).toHaveAttribute('aria-disabled', 'true');
    await userEvent.click(second);
    expect(started).toEqual(['g0']);
    await act(async () => finish());
    expect(path()).toBe('/');
  });

  it.each([
    ['its message', new Error('Could not create the session'), 'Could not create the session'],
    ['"Failed to start session" without one', new Error(''), 'Failed to start session'],
  ])('shows a failure with %s and stays', async (_, error, text) => {
    serveGames(() => HttpResponse.json(page(0, 1)));
    useAppStore.setState({ startSessionFromGame: () => Promise.reject(error) });
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(1));
    await userEvent.click(container.querySelector<HTMLElement>('.game-card')!);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(path()).toBe('/games');
    expect(container.querySelector('.game-card')).not.toHaveAttribute('aria-disabled');
  });

  it('starts from the keyboard, while keys on the "↗" button only open the browser', async () => {
    serveGames(() => HttpResponse.json([game('k', { source: 'lichess', external_game_id: 'kk' })]));
    const started: string[] = [];
    useAppStore.setState({ startSessionFromGame: async (g) => void started.push(g.id) });
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(1));
    within(container.querySelector<HTMLElement>('.game-card')!).getByRole('button', { name: 'Open in browser' }).focus();
    await userEvent.keyboard('{Enter}');
    expect(bridge().invokes.filter((call) => call.name === 'opener:open_url')).toHaveLength(1);
    expect(started).toEqual([]);
    container.querySelector<HTMLElement>('.game-card')!.focus();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(path()).toBe('/'));
    expect(started).toEqual(['k']);
  });

  it('returns to the coach view from the active card without a request', async () => {
    serveGames(() => HttpResponse.json([game('x', { session_id: 's1', has_session: true })]));
    const started: string[] = [];
    useAppStore.setState({ coachingSessionId: 's1', startSessionFromGame: async (g) => void started.push(g.id) });
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(1));
    await userEvent.click(container.querySelector<HTMLElement>('.game-card')!);
    expect(path()).toBe('/');
    expect(started).toEqual([]);
  });
});

describe('returning to the library', () => {
  /** The library on "/games", with buttons that leave it for the workspace or the settings page and come back. */
  function Travels() {
    const { path, push, replace } = useRouter();
    useEffect(() => replace('/games'), [replace]);
    return (
      <>
        <button type="button" onClick={() => push('/')}>workspace</button>
        <button type="button" onClick={() => push('/settings')}>settings</button>
        <button type="button" onClick={() => push('/games')}>library</button>
        {path === '/games' && <GamesPage />}
      </>
    );
  }
  const go = (where: string) => userEvent.click(screen.getByRole('button', { name: where }));
  const scrollArea = (container: HTMLElement) => container.querySelector<HTMLElement>('.games-page')!;
  /** The library of pages of 20 games, its first page shown. */
  async function openTravels() {
    const queries = serveGames((query) => HttpResponse.json(page(Number(query.get('offset')), 20)));
    const { container } = render(
      <MemoryRouter>
        <Travels />
      </MemoryRouter>,
    );
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    return { queries, container };
  }

  it('finds the pages and the height it left when coming back from the workspace, and the first page afresh from elsewhere', async () => {
    const { queries, container } = await openTravels();
    showSentinel();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(40));
    scrollArea(container).scrollTop = 1500;
    scrollArea(container).dispatchEvent(new Event('scroll'));

    await go('workspace');
    expect(container.querySelector('.games-page')).toBeNull();
    await go('library');
    expect(container.querySelectorAll('.game-card')).toHaveLength(40);
    expect(scrollArea(container).scrollTop).toBe(1500);
    expect(screen.getByTestId('games-sentinel')).toBeInTheDocument();
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(queries).toEqual(['?limit=20&offset=0', '?limit=20&offset=20']);

    // Paging goes on from where it was.
    showSentinel();
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(60));
    expect(queries.at(-1)).toBe('?limit=20&offset=40');

    await go('settings');
    await go('library');
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    expect(queries.at(-1)).toBe('?limit=20&offset=0');
    expect(scrollArea(container).scrollTop).toBe(0);
  }, 20_000);

  it('keeps the height it was left at even when the page leaves before its scroll event comes', async () => {
    const { container } = await openTravels();
    scrollArea(container).scrollTop = 900;
    scrollArea(container).dispatchEvent(new Event('scroll'));
    // Scrolled by script and left in the same task: the web view sends the scroll event a frame later.
    scrollArea(container).scrollTop = 400;
    await go('workspace');
    await go('library');
    expect(scrollArea(container).scrollTop).toBe(400);
  });

  it('loads afresh on coming back from the workspace after a failed load, instead of showing its error again', async () => {
    let down = false;
    const queries = serveGames((query) =>
      down ? HttpResponse.json({ detail: 'Service unavailable' }, { status: 503 }) : HttpResponse.json(page(Number(query.get('offset')), 20)),
    );
    const { container } = render(
      <MemoryRouter>
        <Travels />
      </MemoryRouter>,
    );
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    down = true;
    await userEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Service unavailable');
    down = false;
    await go('workspace');
    await go('library');
    await waitFor(() => expect(queries).toHaveLength(3));
    await waitFor(() => expect(container.querySelectorAll('.game-card')).toHaveLength(20));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('loads afresh on coming back from the workspace when the filters changed while away', async () => {
    const { queries } = await openTravels();
    await go('workspace');
    act(() => useAppStore.getState().setGamesFilters({ analyzed: 'no' }));
    await go('library');
    await waitFor(() => expect(queries).toEqual(['?limit=20&offset=0', '?limit=20&offset=0&analyzed=false']));
  });
});
