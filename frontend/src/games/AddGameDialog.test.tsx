import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import type { Game } from '../api/wire';
import type { ManualSessionInput } from '../store';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { AddGameDialog } from './AddGameDialog';

setupAppTest();

const imported = (id: string, fields: Partial<Game> = {}): Game => ({
  id,
  source: 'import',
  is_player: false,
  account_linked: true,
  has_session: false,
  ...fields,
});
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

interface Service {
  validations: unknown[];
  imports: unknown[];
  sessions: ManualSessionInput[];
}

/** A service whose validation and import answer as given; sessions are recorded by the store action. */
function serve(
  validate: (body: Record<string, string>) => Response = () => HttpResponse.json({ valid: true, root_fen: START, suggested_name: 'A vs B' }),
  importAnswer: (body: Record<string, unknown>) => Response | Promise<Response> = () => HttpResponse.json(imported('new', { player_color: 'white' })),
): Service {
  const service: Service = { validations: [], imports: [], sessions: [] };
  server.use(
    http.post(apiUrl('/coaching-sessions/validate'), async ({ request }) => {
      const body = (await request.json()) as Record<string, string>;
      service.validations.push(body);
      return validate(body);
    }),
    http.post(apiUrl('/games/import'), async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      service.imports.push(body);
      return importAnswer(body);
    }),
  );
  useAppStore.setState({
    createManualSession: async (input) => {
      service.sessions.push(input);
      useAppStore.setState({ coachingSessionId: 'sess-1' });
    },
  });
  return service;
}

const original = useAppStore.getState().createManualSession;
afterEach(() => useAppStore.setState({ createManualSession: original }));

function renderDialog() {
  const onClose = vi.fn();
  const onImported = vi.fn();
  const view = render(<AddGameDialog open onClose={onClose} onImported={onImported} />);
  return { onClose, onImported, ...view };
}

const addressInput = () => screen.getByPlaceholderText('https://lichess.org/aBcD1234');
const pgnInput = () => screen.getByPlaceholderText(/\[White "/);
const fenInput = () => screen.getByPlaceholderText('rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1');
const ownBoxes = () => screen.getAllByRole('checkbox', { name: 'This is my own game' });

beforeEach(() => useAppStore.setState({ token: 't', games: [imported('old')] }));

describe('Enter pressed again while an import runs', () => {
  it.each([
    ['an address', 'From URL', addressInput, 'https://lichess.org/abcd1234', 0, 0],
    ['a FEN', 'PGN / FEN', fenInput, START, 1, 1],
  ])('imports %s once', async (_what, tab, field, text, validations, sessions) => {
    let answer: () => void = () => undefined;
    const service = serve(
      () => HttpResponse.json({ valid: true, root_fen: START }),
      () => new Promise<Response>((resolve) => (answer = () => resolve(HttpResponse.json(imported('new'))))),
    );
    const { onImported } = renderDialog();
    await userEvent.click(screen.getByRole('tab', { name: tab }));
    await userEvent.type(field(), `${text}{Enter}`);
    await waitFor(() => expect(service.imports).toHaveLength(1));
    await userEvent.type(field(), '{Enter}{Enter}');
    act(() => answer());
    await waitFor(() => expect(onImported).toHaveBeenCalledTimes(1));
    expect(service.imports).toHaveLength(1);
    expect(service.validations).toHaveLength(validations);
    expect(service.sessions).toHaveLength(sessions);
  });
});

describe('importing by address', () => {
  it('sends the trimmed address with the own-game box, lists the game, reports and closes', async () => {
    const service = serve();
    const { onClose, onImported } = renderDialog();
    expect(ownBoxes()[0]).toBeChecked();
    await userEvent.type(addressInput(), '  https://lichess.org/abcd1234  {Enter}');
    await waitFor(() => expect(onImported).toHaveBeenCalledWith(imported('new', { player_color: 'white' }), false));
    expect(service.imports).toEqual([{ url: 'https://lichess.org/abcd1234', is_self: true }]);
    expect(useAppStore.getState().games.map((g) => g.id)).toEqual(['new', 'old']);
    expect(service.sessions).toEqual([]);
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['an unsupported site', HttpResponse.json({ detail: 'Unsupported game address' }, { status: 400 }), 'Unsupported game address'],
    ['a site that is down', HttpResponse.json({ detail: 'Could not reach lichess.org' }, { status: 502 }), 'Could not reach lichess.org'],
    ['an answer without a message', new HttpResponse('garbage', { status: 500 }), 'Error 500'],
  ])('shows the failure of %s and keeps the address', async (_, answer, message) => {
    const service = serve(undefined, () => answer.clone());
    const { onClose } = renderDialog();
    await userEvent.click(ownBoxes()[0]);
    await userEvent.type(addressInput(), 'https://example.com/game/1');
    await userEvent.click(screen.getByRole('button', { name: 'Import' }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(service.imports).toEqual([{ url: 'https://example.com/game/1', is_self: false }]);
    expect(addressInput()).toHaveValue('https://example.com/game/1');
    expect(screen.getByRole('button', { name: 'Import' })).toBeEnabled();
    expect(useAppStore.getState().games.map((g) => g.id)).toEqual(['old']);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows "Importing…" on a disabled button while busy', async () => {
    let answer: () => void = () => undefined;
    serve(undefined, () => new Promise<Response>((resolve) => (answer = () => resolve(HttpResponse.json(imported('x'))))) as never);
    renderDialog();
    await userEvent.type(addressInput(), 'https://lichess.org/x');
    await userEvent.click(screen.getByRole('button', { name: 'Import' }));
    expect(screen.getByRole('button', { name: 'Importing…' })).toBeDisabled();
    await act(async () => answer());
  });
});

describe('importing a PGN or a FEN', () => {
  const openPgnTab = () => userEvent.click(screen.getByRole('tab', { name: 'PGN / FEN' }));

  it('validates, imports once, opens a session linked to that game and closes', async () => {
    const service = serve();
    const { onImported, onClose } = renderDialog();
    await openPgnTab();
    expect(ownBoxes()[0]).not.toBeChecked();
    await userEvent.click(ownBoxes()[0]);
    await userEvent.type(pgnInput(), '  1. e4 e5{Enter}2. Nf3  ');
    await userEvent.click(screen.getByRole('button', { name: 'Import PGN' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(service.validations).toEqual([{ pgn: '1. e4 e5\n2. Nf3' }]);
    expect(service.imports).toEqual([{ pgn: '1. e4 e5\n2. Nf3', is_self: true, player_color: 'white' }]);
    expect(service.sessions).toEqual([{ fen: START, pgn: '1. e4 e5\n2. Nf3', name: 'A vs B', game_id: 'new', player_color: 'white' }]);
    expect(onImported).toHaveBeenCalledWith(imported('new', { player_color: 'white' }), true);
    expect(useAppStore.getState().games[0]).toMatchObject({ id: 'new', has_session: true, session_id: 'sess-1' });
    expect(useAppStore.getState().games).toHaveLength(2);
  });

  it.each([
    ['names that are no linked account, White kept', [], null, { player_color: 'white' }],
    ['names that are no linked account, Black chosen', [], 'Black (Bob)', { player_color: 'black' }],
    ['a linked name, which tells the service the side', ['bob'], null, {}],
  ] as const)('sends the side of an own game with %s', async (_case, linked, choice, side) => {
    useAppStore.setState({
      userAccounts: { email: 'a@b.c', has_password: true, has_google: false, show_onboarding_wizard: false, lichess_usernames: [...linked] },
    });
    const service = serve();
    const { onClose } = renderDialog();
    await openPgnTab();
    await userEvent.click(ownBoxes()[0]);
    await userEvent.click(pgnInput());
    await userEvent.paste('[White "Ann"]\n[Black "Bob"]\n\n1. e4 e5');
    if (choice) await userEvent.click(screen.getByRole('radio', { name: choice }));
    await userEvent.click(screen.getByRole('button', { name: 'Import PGN' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(service.imports).toEqual([{ pgn: '[White "Ann"]\n[Black "Bob"]\n\n1. e4 e5', is_self: true, ...side }]);
  });

  it('imports the validated start position of a FEN, not the typed text', async () => {
    const service = serve(() => HttpResponse.json({ valid: true, root_fen: START }));
    const { onClose } = renderDialog();
    await openPgnTab();
    await userEvent.type(fenInput(), ' rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ');
    await userEvent.type(fenInput(), '{Enter}');
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(service.validations).toEqual([{ fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -' }]);
    expect(service.imports).toEqual([{ fen: START }]);
    expect(service.sessions).toEqual([{ fen: START, pgn: null, name: null, game_id: 'new', player_color: 'white' }]);
  });

  it.each([
    ['pgn', 'a PGN with no legal move', { valid: false, error: 'Illegal move 1. e5' }, 'Illegal move 1. e5'],
    ['pgn', 'a PGN rejected without a reason', { valid: false }, 'Invalid PGN'],
    ['fen', 'an invalid FEN', { valid: false, error: 'Invalid FEN: 7 ranks' }, 'Invalid FEN: 7 ranks'],
    ['fen', 'a FEN rejected without a reason', { valid: false, error: null }, 'Invalid FEN'],
  ] as const)('%s: %s makes one validation, no import, and keeps the text', async (section, _, answer, message) => {
    const service = serve(() => HttpResponse.json({ root_fen: null, ...answer }));
    const { onClose } = renderDialog();
    await openPgnTab();
    const input = section === 'pgn' ? pgnInput() : fenInput();
    await userEvent.type(input, 'nonsense');
    await userEvent.click(screen.getByRole('button', { name: section === 'pgn' ? 'Import PGN' : 'Import FEN' }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(service.validations).toHaveLength(1);
    expect(service.imports).toEqual([]);
    expect(input).toHaveValue('nonsense');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows a refused PGN of 1 MiB and keeps it', async () => {
    const service = serve(() => HttpResponse.json({ detail: 'The PGN is larger than 1 MiB' }, { status: 413 }));
    renderDialog();
    await openPgnTab();
    const huge = '1. e4 e5 '.repeat(120_000);
    // Typing a megabyte key by key would take minutes; paste it.
    await userEvent.click(pgnInput());
    await userEvent.paste(huge);
    await userEvent.click(screen.getByRole('button', { name: 'Import PGN' }));
    expect(await screen.findByText('The PGN is larger than 1 MiB')).toBeInTheDocument();
    expect(service.imports).toEqual([]);
    expect((pgnInput() as HTMLTextAreaElement).value).toHaveLength(huge.length);
  });

  it('keeps the imported game listed and shows the error when the session cannot be created', async () => {
    serve();
    useAppStore.setState({
      createManualSession: async () => {
        throw new Error('Could not create the session');
      },
    });
    const { onClose } = renderDialog();
    await openPgnTab();
    await userEvent.type(pgnInput(), '1. e4');
    await userEvent.click(screen.getByRole('button', { name: 'Import PGN' }));
    expect(await screen.findByText('Could not create the session')).toBeInTheDocument();
    expect(useAppStore.getState().games.map((g) => g.id)).toEqual(['new', 'old']);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('falls back to "Failed to import PGN" and "Failed to import FEN" for a failure without a message', async () => {
    serve();
    useAppStore.setState({ createManualSession: () => Promise.reject(new Error('')) });
    renderDialog();
    await openPgnTab();
    await userEvent.type(pgnInput(), '1. e4');
    await userEvent.click(screen.getByRole('button', { name: 'Import PGN' }));
    await userEvent.type(fenInput(), '8/8/8/8/8/8/8/8 w - - 0 1');
    await userEvent.click(screen.getByRole('button', { name: 'Import FEN' }));
    expect(await screen.findByText('Failed to import PGN')).toBeInTheDocument();
    expect(await screen.findByText('Failed to import FEN')).toBeInTheDocument();
  });
});

describe('the dialog itself', () => {
  it('sends nothing for blank input', async () => {
    const service = serve();
    renderDialog();
    await userEvent.type(addressInput(), '   {Enter}');
    await userEvent.click(screen.getByRole('button', { name: 'Import' }));
    await userEvent.click(screen.getByRole('tab', { name: 'PGN / FEN' }));
    await userEvent.type(pgnInput(), '   ');
    await userEvent.click(screen.getByRole('button', { name: 'Import PGN' }));
    await userEvent.click(screen.getByRole('button', { name: 'Import FEN' }));
    expect(service.validations).toEqual([]);
    expect(service.imports).toEqual([]);
    expect(document.querySelector('.add-game__error')).toBeNull();
  });

  it('keeps typed text across tabs and resets everything on close', async () => {
    serve();
    const onClose = vi.fn();
    const { rerender } = render(<AddGameDialog open onClose={onClose} onImported={() => undefined} />);
    await userEvent.type(addressInput(), 'https://lichess.org/x');
    await userEvent.click(ownBoxes()[0]);
    await userEvent.click(screen.getByRole('tab', { name: 'PGN / FEN' }));
    await userEvent.type(pgnInput(), '1. d4');
    await userEvent.click(ownBoxes()[0]);
    await userEvent.click(screen.getByRole('tab', { name: 'From URL' }));
    expect(addressInput()).toHaveValue('https://lichess.org/x');

    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(<AddGameDialog open={false} onClose={onClose} onImported={() => undefined} />);
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<AddGameDialog open onClose={onClose} onImported={() => undefined} />);
    expect(screen.getByRole('tab', { name: 'From URL' })).toHaveAttribute('aria-selected', 'true');
    expect(addressInput()).toHaveValue('');
    expect(ownBoxes()[0]).toBeChecked();
    await userEvent.click(screen.getByRole('tab', { name: 'PGN / FEN' }));
    expect(pgnInput()).toHaveValue('');
    expect(ownBoxes()[0]).not.toBeChecked();
  });
});
