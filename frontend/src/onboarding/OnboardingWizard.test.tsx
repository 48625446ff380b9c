import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import type { Game, UserAccounts } from '../api/wire';
import { App } from '../shell/App';
import { MemoryRouter, useRouter } from '../shell/router';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { installFakeIntersection } from '../games/testIntersection';
import { OnboardingWizard } from './OnboardingWizard';

const { bridge } = setupAppTest();
// The library under the wizard draws no thumbnail: nothing comes into view.
installFakeIntersection();

const NEW_USER: UserAccounts = { email: 'new@example.com', has_password: true, has_google: false, show_onboarding_wizard: true };
const LINKED: UserAccounts = { ...NEW_USER, lichess_usernames: ['DrNykterstein'] };

const GAMES: Game[] = [
  {
    id: 'g1',
    source: 'lichess',
    white_player: 'DrNykterstein',
    black_player: 'Opponent',
    player_color: 'white',
    is_player: true,
    account_linked: true,
    result: '1-0',
    time_control: '180+2',
    played_at: new Date(Date.now() - 2 * 3600_000).toISOString(),
    has_session: false,
  },
  {
    id: 'g2',
    source: 'chessdotcom',
    white_player: 'Someone',
    black_player: null,
    player_color: null,
    is_player: false,
    account_linked: false,
    result: '0-1',
    time_control: '-',
    has_session: false,
  },
];

/** The service's side of the wizard: the record, its updates, the game list. */
function serve(record: UserAccounts, games: Game[] | null = GAMES) {
  let current = record;
  const log = { updates: [] as unknown[], gameQueries: [] as string[], syncs: [] as unknown[] };
  server.use(
    http.put(apiUrl('/auth/me'), async ({ request }) => {
      const body = (await request.json()) as Partial<UserAccounts>;
      log.updates.push(body);
      current = { ...current, ...body };
      return HttpResponse.json(current);
    }),
    http.get(apiUrl('/games'), ({ request }) => {
      log.gameQueries.push(new URL(request.url).search);
      return games ? HttpResponse.json(games) : HttpResponse.json({ detail: 'down' }, { status: 503 });
    }),
    http.post(apiUrl('/games/sync'), async ({ request }) => {
      log.syncs.push(await request.json());
      return HttpResponse.json({});
    }),
  );
  return log;
}

function Path() {
  return <output aria-label="path">{useRouter().path}</output>;
}

/** The wizard as the root view places it: shown while the record asks for it. */
function Shown() {
  const due = useAppStore((state) => state.userAccounts?.show_onboarding_wizard === true);
  return (
    <>
      <Path />
      {due && <OnboardingWizard />}
    </>
  );
}

function renderWizard(record: UserAccounts) {
  useAppStore.setState({ token: 'tok', userAccounts: record });
  render(
    <MemoryRouter>
      <Shown />
    </MemoryRouter>,
  );
  return userEvent.setup();
}

const wizard = () => screen.queryByRole('dialog', { name: 'Get Started' });

describe('step 1: own accounts', () => {
  it('offers only "Skip setup" until an account is linked, then links with the canonical name and synchronises it', async () => {
    const log = serve(NEW_USER);
    server.use(http.post(apiUrl('/auth/platform/validate'), () => HttpResponse.json({ platform: 'lichess', username: 'DrNykterstein' })));
    const user = renderWizard(NEW_USER);
    expect(screen.getByText('Link your chess accounts to import your games and get personalized coaching.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Skip setup' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Continue to games →' })).not.toBeInTheDocument();

    const lichess = screen.getByRole('region', { name: 'Lichess' });
    const link = within(lichess).getByRole('button', { name: 'Link' });
    expect(link).toBeDisabled();
    await user.type(within(lichess).getByPlaceholderText('Username'), '  drnykterstein ');
    await user.click(link);

    expect(await within(lichess).findByText('DrNykterstein')).toBeInTheDocument();
    expect(within(lichess).getByPlaceholderText('Username')).toHaveValue('');
    expect(log.updates).toEqual([{ lichess_usernames: ['DrNykterstein'] }]);
    expect(screen.getByRole('button', { name: 'Continue to games →' })).toBeInTheDocument();
    await waitFor(() => expect(log.syncs).toEqual([{ platform: 'lichess', username: 'DrNykterstein', limit: 200 }]));
  });

  it('keeps each site busy on its own and shows each error under its site', async () => {
    serve(LINKED);
    let answerLichess: (response: Response) => void = () => undefined;
    server.use(
      http.post(apiUrl('/auth/platform/validate'), async ({ request }) => {
        const { platform } = (await request.json()) as { platform: string };
        if (platform === 'lichess') return new Promise<Response>((resolve) => (answerLichess = resolve));
        return HttpResponse.json({ detail: '"nobody here" is not a known Chess.com username' }, { status: 400 });
      }),
    );
    const user = renderWizard(LINKED);
    const lichess = screen.getByRole('region', { name: 'Lichess' });
    const chesscom = screen.getByRole('region', { name: 'Chess.com' });
    await user.type(within(lichess).getByPlaceholderText('Username'), 'drnykterstein{Enter}');
    expect(within(lichess).getByRole('button', { name: '…' })).toBeDisabled();

    await user.type(within(chesscom).getByPlaceholderText('Username'), 'nobody here');
    await user.click(within(chesscom).getByRole('button', { name: 'Link' }));
    expect(await within(chesscom).findByText('"nobody here" is not a known Chess.com username')).toBeInTheDocument();
    expect(within(lichess).getByRole('button', { name: '…' })).toBeDisabled();

    act(() => answerLichess(HttpResponse.json({ platform: 'lichess', username: 'DrNykterstein' })));
    expect(await within(lichess).findByText('Already linked')).toBeInTheDocument();
    expect(within(lichess).getByRole('button', { name: 'Link' })).toBeEnabled();
  });

  it.each([
    ['the service', { detail: '"nobody" is not a known Lichess username' }, '"nobody" is not a known Lichess username'],
    ['nobody', { detail: '' }, 'Failed to link'],
  ])('shows why a link failed, in the words of %s', async (_who, answer, shown) => {
    serve(NEW_USER);
    server.use(http.post(apiUrl('/auth/platform/validate'), () => HttpResponse.json(answer, { status: 400 })));
    const user = renderWizard(NEW_USER);
    const lichess = screen.getByRole('region', { name: 'Lichess' });
    await user.type(within(lichess).getByPlaceholderText('Username'), 'nobody{Enter}');
    expect(await within(lichess).findByText(shown)).toBeInTheDocument();
    expect(within(lichess).getByPlaceholderText('Username')).toHaveValue('nobody');
  });

  it('unlinks a chip with the list without that name', async () => {
    const log = serve({ ...LINKED, lichess_usernames: ['DrNykterstein', 'Other'] });
    const user = renderWizard({ ...LINKED, lichess_usernames: ['DrNykterstein', 'Other'] });
    await user.click(screen.getByRole('button', { name: 'Remove DrNykterstein' }));
    await waitFor(() => expect(screen.queryByText('DrNykterstein')).not.toBeInTheDocument());
    expect(log.updates).toEqual([{ lichess_usernames: ['Other'] }]);
  });
});

describe('leaving', () => {
  it.each([
    ['×', 1, 'Close'],
    ['Skip setup', 1, 'Skip setup'],
    ['Done', 2, 'Done'],
  ] as const)('by "%s" clears the flag once and hides the wizard', async (_exit, step, button) => {
    const log = serve(LINKED);
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    server.use(
      http.put(apiUrl('/auth/me'), async ({ request }) => {
        log.updates.push(await request.json());
        await held;
        return HttpResponse.json({ ...LINKED, show_onboarding_wizard: false });
      }),
    );
    const user = renderWizard(LINKED);
    if (step === 2) {
      await user.click(screen.getByRole('button', { name: 'Continue to games →' }));
      await screen.findByText('Opponent');
    }
    await user.click(screen.getByRole('button', { name: button }));
    await user.click(screen.getByRole('button', { name: button }));
    await user.click(screen.getByRole('button', { name: 'Close' }));
    act(() => release());
    await waitFor(() => expect(wizard()).not.toBeInTheDocument());
    expect(log.updates).toEqual([{ show_onboarding_wizard: false }]);
    expect(useAppStore.getState().userAccounts?.show_onboarding_wizard).toBe(false);
  });

  it('hides the wizard for this run when the service cannot be told', async () => {
    serve(NEW_USER);
    server.use(http.put(apiUrl('/auth/me'), () => HttpResponse.error()));
    const user = renderWizard(NEW_USER);
    await user.click(screen.getByRole('button', { name: 'Skip setup' }));
    await waitFor(() => expect(wizard()).not.toBeInTheDocument());
    expect(useAppStore.getState().userAccounts).toEqual({ ...NEW_USER, show_onboarding_wizard: false });
    expect(useAppStore.getState().token).toBe('tok');
  });
});

describe('step 2: a first game', () => {
  it('lists the recent own games with names, results and meta lines, and fetches them again on each entry', async () => {
    const log = serve(LINKED);
    const user = renderWizard(LINKED);
    await user.click(screen.getByRole('button', { name: 'Continue to games →' }));
    expect(screen.getByText('Pick a recent game to start your first coaching session.')).toBeInTheDocument();
    const rows = await screen.findAllByRole('listitem');
    expect(rows.map((row) => row.querySelector('.onboarding-game__players')?.textContent)).toEqual(['YouvsOpponentWin', 'SomeonevsBlack0-1']);
    expect(within(rows[0]).getByText('Win')).toHaveClass('onboarding-game__result--win');
    expect(within(rows[1]).getByText('0-1')).toHaveClass('onboarding-game__result--muted');
    expect(rows.map((row) => row.querySelector('.onboarding-game__meta')?.textContent)).toEqual(['Lichess · 180+2 · 2h ago', 'Chess.com']);
    expect(log.gameQueries).toEqual(['?limit=5&ownership=mine']);

    await user.click(screen.getByRole('button', { name: '← Back' }));
    expect(screen.getByText('DrNykterstein')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Continue to games →' }));
    await screen.findAllByRole('listitem');
    expect(log.gameQueries).toHaveLength(2);
  });

  it.each([
    ['no games', []],
    ['a list that cannot be fetched', null],
  ])('shows the empty box for %s', async (_case, games) => {
    serve(LINKED, games as Game[] | null);
    const user = renderWizard(LINKED);
    await user.click(screen.getByRole('button', { name: 'Continue to games →' }));
    expect(await screen.findByText('No games found yet.')).toBeInTheDocument();
    expect(screen.getByText('Link an account in the previous step, or add games later from the Games tab.')).toBeInTheDocument();
  });

  it('opens a session on the game, clears the flag and goes to the workspace', async () => {
    const log = serve(LINKED);
    let finishStart: () => void = () => undefined;
    const startSessionFromGame = vi.fn(() => new Promise<void>((resolve) => (finishStart = resolve)));
    useAppStore.setState({ startSessionFromGame });
    const user = renderWizard(LINKED);
    await user.click(screen.getByRole('button', { name: 'Continue to games →' }));
    const rows = await screen.findAllByRole('listitem');
    await user.click(within(rows[1]).getByRole('button', { name: 'Start Session' }));

    expect(within(rows[1]).getByRole('button', { name: 'Starting…' })).toBeDisabled();
    expect(within(rows[0]).getByRole('button', { name: 'Start Session' })).toBeDisabled();
    expect(rows[0]).toHaveClass('onboarding-game--dimmed');
    expect(startSessionFromGame).toHaveBeenCalledWith(GAMES[1]);

    act(() => finishStart());
    await waitFor(() => expect(wizard()).not.toBeInTheDocument());
    expect(screen.getByRole('status', { name: 'path' })).toHaveTextContent('/');
    expect(log.updates).toEqual([{ show_onboarding_wizard: false }]);
    expect(startSessionFromGame).toHaveBeenCalledTimes(1);
  });

  it('shows why a session could not be opened and lets the user try again', async () => {
    const log = serve(LINKED);
    const startSessionFromGame = vi.fn().mockRejectedValueOnce(new Error('Game not found')).mockRejectedValueOnce(new Error(''));
    useAppStore.setState({ startSessionFromGame });
    const user = renderWizard(LINKED);
    await user.click(screen.getByRole('button', { name: 'Continue to games →' }));
    const rows = await screen.findAllByRole('listitem');
    await user.click(within(rows[0]).getByRole('button', { name: 'Start Session' }));
    expect(await screen.findByText('Game not found')).toBeInTheDocument();
    await user.click(within(rows[0]).getByRole('button', { name: 'Start Session' }));
    expect(await screen.findByText('Failed to start session')).toBeInTheDocument();
    expect(within(rows[1]).getByRole('button', { name: 'Start Session' })).toBeEnabled();
    expect(wizard()).toBeInTheDocument();
    expect(log.updates).toEqual([]);
  });
});

describe('in the root view', () => {
  it('covers the signed-in layout while the record asks for it', async () => {
    bridge().answer('app:version', '0.2.94');
    server.use(
      http.get(apiUrl('/auth/me'), () => HttpResponse.json(NEW_USER)),
      http.get(apiUrl('/auth/config'), () => HttpResponse.json({ versions: { desktop: '0.2.94' } })),
      http.get(apiUrl('/games'), () => HttpResponse.json([])),
    );
    useAppStore.setState({ token: 'tok' });
    render(
      <MemoryRouter>
        <App />
      </MemoryRouter>,
    );
    expect(await screen.findByRole('dialog', { name: 'Get Started' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Settings' })).toBeInTheDocument();
  });

  const press = (name: string) => async () => {
    screen.getByRole('button', { name }).focus();
    await userEvent.keyboard('{Enter}');
  };
  it.each([
    ['"Skip setup"', NEW_USER, [], [press('Skip setup')], 'Link an account'],
    ['"×"', NEW_USER, [], [press('Close')], 'Link an account'],
    ['Escape', NEW_USER, [], [() => userEvent.keyboard('{Escape}')], 'Link an account'],
    ['"Done"', LINKED, GAMES, [press('Continue to games →'), press('Done')], 'the first game'],
  ] as const)('leaving by %s hands the focus to the library under it', async (_, record, games, steps, landing) => {
    bridge().answer('app:version', '0.2.94');
    serve(record, [...games]);
    server.use(
      http.get(apiUrl('/auth/me'), () => HttpResponse.json(record)),
      http.get(apiUrl('/auth/config'), () => HttpResponse.json({ versions: { desktop: '0.2.94' } })),
    );
    useAppStore.setState({ token: 'tok' });
    render(
      <MemoryRouter>
        <App />
      </MemoryRouter>,
    );
    await screen.findByRole('dialog', { name: 'Get Started' });
    for (const step of steps) await step();
    await waitFor(() => expect(wizard()).not.toBeInTheDocument());
    const expected = () =>
      landing === 'the first game' ? document.querySelector('.game-card') : screen.getByRole('button', { name: landing });
    await waitFor(() => expect(document.activeElement).toBe(expected()));
  });
});
