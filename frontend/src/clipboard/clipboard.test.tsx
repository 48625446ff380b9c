import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import { parsePgnToTree, positionAt, START_FEN } from '../chess';
import { placeholder } from '../coaching/tags';
import { useBoardKeys } from '../board/useBoardKeys';
import { AddGameDialog } from '../games/AddGameDialog';
import { MemoryRouter } from '../shell/router';
import { useAppStore, type BoardState, type ChatMessage } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { FileActions } from './FileActions';
import { gameTextOf, readDroppedText } from './gameText';
import { ImportFromOutside } from './ImportFromOutside';
import { sessionPgn, suggestedFileName } from './sessionPgn';

const { bridge } = setupAppTest();

const GAME = '[Event "Club"]\n[White "Ann"]\n[Black "Bob"]\n[Result "1-0"]\n\n1. e4 e5 (1... c5) 2. Nf3 1-0';
const tree = parsePgnToTree(GAME)!;
const board = (fields: Partial<BoardState> = {}): BoardState => ({
  fen: positionAt(tree, 0, 1),
  pgn: GAME,
  moveTree: tree,
  activeNodeId: 0,
  activeMoveIndex: 2,
  orientation: 'white',
  ...fields,
});
const answer = (id: string, content: string, contextFen: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  role: 'assistant',
  content,
  created_at: '',
  contextFen,
  ...extra,
});

describe('gameTextOf', () => {
  it.each([
    ['a FEN', `  ${START_FEN}\n`, { kind: 'fen', text: START_FEN }],
    ['a FEN without move counters', '8/8/8/8/8/8/4P3/4K2k w - -', { kind: 'fen', text: '8/8/8/8/8/8/4P3/4K2k w - -' }],
    ['a PGN with tags', GAME, { kind: 'pgn', text: GAME }],
    ['bare numbered moves', '1.e4 e5 2.Nf3', { kind: 'pgn', text: '1.e4 e5 2.Nf3' }],
    ['a move list starting with castling', '1. O-O', { kind: 'pgn', text: '1. O-O' }],
    ["a game's address", ' https://lichess.org/aBcD1234\n', { kind: 'url', text: 'https://lichess.org/aBcD1234' }],
    ['an address among words', 'see https://lichess.org/aBcD1234', null],
    ['a sentence', 'See you at 1. pm', null],
    ['a board with seven ranks', '8/8/8/8/8/8/8 w - - 0 1', null],
    ['nothing', '   ', null],
  ])('reads %s', (_what, text, expected) => {
    expect(gameTextOf(text)).toEqual(expected);
  });

  it('refuses a dropped file that is not UTF-8 and reads one that is', async () => {
    await expect(readDroppedText(new Blob([new Uint8Array([0x4a, 0x6f, 0x73, 0xe9])]))).rejects.toThrow('Failed to read file: stream did not contain valid UTF-8');
    await expect(readDroppedText(new Blob(['[White "José"]']))).resolves.toBe('[White "José"]');
  });
});

describe('sessionPgn', () => {
  it('writes the game headers, every variation, the coach lines and answers at their positions', () => {
    const afterE4 = positionAt(tree, 0, 0);
    const messages: ChatMessage[] = [
      { id: 'q', role: 'user', content: 'Why e5?', created_at: '' },
      answer('a1', `It mirrors ${placeholder('chip')}. Also ${placeholder('seq')}`, afterE4, {
        enrichments: [
          { type: 'boardpos', id: 'chip', ref: 'x', displayText: 'the centre' },
          { type: 'sequence', id: 'seq', startFen: afterE4, lines: [{ movesUci: ['e7e6', 'd2d4'] }] } as never,
        ],
      }),
      answer('a2', 'Unknown place', '8/8/8/8/8/8/4P3/4K2k w - - 0 1'),
      { id: 'e', role: 'error', content: 'failed', created_at: '' },
    ];
    const text = sessionPgn(board(), messages);
    expect(text.split('\n\n')[0]).toBe('[Event "Club"]\n[Site "?"]\n[Date "?"]\n[Round "?"]\n[White "Ann"]\n[Black "Bob"]\n[Result "1-0"]');
    expect(text.split('\n\n')[1]).toBe(
      '{ (8/8/8/8/8/8/4P3/4K2k w - - 0 1) Unknown place } 1. e4 { It mirrors the\ncentre. Also } 1... e5 (1... c5) (1... e6 2. d4) 2. Nf3 1-0\n',
    );
    // Read back, the tree holds the coach's line beside the game's.
    expect(parsePgnToTree(text)!.map((n) => n.moves.join(' '))).toEqual(['e4 e5 Nf3', 'c5', 'e6 d4']);
  });

  it.each([
    ['the players', GAME, 'Ann vs Bob'],
    ['the date when a player is unknown', '[White "Ann"]\n[Black "?"]\n\n*', 'analysis 2026-03-04'],
    ['the date without a PGN', undefined, 'analysis 2026-03-04'],
  ])('names the file after %s', (_what, pgn, name) => {
    expect(suggestedFileName(board({ pgn }), new Date('2026-03-04T10:00:00Z'))).toBe(name);
  });
});

describe('FileActions', () => {
  let clipboard: string[];
  beforeEach(() => {
    clipboard = [];
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async (text: string) => void clipboard.push(text), readText: async () => '' },
    });
    useAppStore.setState({ boardState: board(), messages: [] });
  });

  it('copies the FEN with Ctrl+C and the PGN with Ctrl+Shift+C, not while text is selected or typed', async () => {
    render(
      <>
        <FileActions />
        <p>Some words</p>
        <input aria-label="box" />
      </>,
    );
    fireEvent.keyDown(document.body, { key: 'c', ctrlKey: true });
    await waitFor(() => expect(clipboard).toEqual([board().fen]));
    fireEvent.keyDown(document.body, { key: 'C', ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(clipboard[1]).toBe(sessionPgn(board(), [])));
    expect(await screen.findByText('PGN copied')).toBeInTheDocument();

    screen.getByLabelText('box').focus();
    fireEvent.keyDown(screen.getByLabelText('box'), { key: 'c', ctrlKey: true });
    screen.getByLabelText('box').blur();
    window.getSelection()!.selectAllChildren(screen.getByText('Some words'));
    fireEvent.keyDown(document.body, { key: 'c', ctrlKey: true });
    window.getSelection()!.removeAllRanges();
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(clipboard).toHaveLength(2);
  });

  it('offers both in its "Copy" menu, which Escape closes', async () => {
    render(<FileActions />);
    await userEvent.click(screen.getByRole('button', { name: 'Copy ▾' }));
    await userEvent.click(screen.getByRole('menuitem', { name: /Copy PGN/ }));
    await waitFor(() => expect(clipboard).toEqual([sessionPgn(board(), [])]));
    await userEvent.click(screen.getByRole('button', { name: 'Copy ▾' }));
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('is worked with the arrow keys, which leave the board on the position to copy', async () => {
    function BoardKeys() {
      useBoardKeys({});
      return null;
    }
    render(
      <>
        <BoardKeys />
        <FileActions />
      </>,
    );
    const button = screen.getByRole('button', { name: 'Copy ▾' });
    button.focus();
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toHaveTextContent('Copy FEN');
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toHaveTextContent('Copy PGN');
    await userEvent.keyboard('{ArrowDown}f');
    expect(document.activeElement).toHaveTextContent('Copy FEN');
    expect(useAppStore.getState().boardState).toMatchObject({ activeMoveIndex: 2, orientation: 'white' });
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(clipboard).toEqual([board().fen]));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);

    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toHaveTextContent('Copy PGN');
    expect(useAppStore.getState().boardState).toMatchObject({ activeMoveIndex: 2 });
  });

  it('exports through save_pgn_file with the session PGN and a suggested name, and reports the outcome', async () => {
    bridge().answer('save_pgn_file', () => '/home/ann/Ann vs Bob.pgn');
    render(<FileActions />);
    await userEvent.click(screen.getByRole('button', { name: 'Export PGN…' }));
    expect(await screen.findByText('Saved Ann vs Bob.pgn')).toBeInTheDocument();
    expect(bridge().invokes).toEqual([{ name: 'save_pgn_file', args: { text: sessionPgn(board(), []), suggestedName: 'Ann vs Bob' } }]);

    bridge().answer('save_pgn_file', () => {
      throw 'Failed to save file: Permission denied';
    });
    await userEvent.click(screen.getByRole('button', { name: 'Export PGN…' }));
    expect(await screen.findByText('Failed to save file: Permission denied')).toBeInTheDocument();
  });
});

describe('a game from outside', () => {
  beforeEach(() => useAppStore.setState({ token: 't', userAccounts: null }));

  const paste = (text: string, target: Element = document.body) => {
    const event = new Event('paste', { bubbles: true, cancelable: true }) as ClipboardEvent;
    Object.defineProperty(event, 'clipboardData', { value: { getData: (type: string) => (type === 'text/plain' ? text : '') } });
    act(() => void target.dispatchEvent(event));
  };

  it('a pasted PGN opens Add Game filled in on its "PGN / FEN" tab; Enter imports it', async () => {
    const imports: unknown[] = [];
    server.use(
      http.post(apiUrl('/coaching-sessions/validate'), () => HttpResponse.json({ valid: true, root_fen: START_FEN, suggested_name: 'Ann vs Bob' })),
      http.post(apiUrl('/games/import'), async ({ request }) => {
        imports.push(await request.json());
        return HttpResponse.json({ id: 'g', source: 'import', is_player: false, account_linked: false, has_session: false });
      }),
    );
    useAppStore.setState({ createManualSession: async () => useAppStore.setState({ coachingSessionId: 's' }) });
    render(
      <MemoryRouter>
        <ImportFromOutside />
        <input aria-label="elsewhere" />
      </MemoryRouter>,
    );
    // Pasted into a text field, or text that is no game: nothing opens.
    screen.getByLabelText('elsewhere').focus();
    paste(GAME, screen.getByLabelText('elsewhere'));
    screen.getByLabelText('elsewhere').blur();
    paste('hello there');
    expect(screen.queryByRole('dialog')).toBeNull();

    paste(GAME);
    expect(screen.getByRole('tab', { name: 'PGN / FEN' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByLabelText('PGN')).toHaveValue(GAME);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Import PGN' }));
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(imports).toEqual([{ pgn: GAME, is_self: false }]));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('a pasted game address opens Add Game on "From URL" with it; Enter imports it as my own game', async () => {
    const imports: unknown[] = [];
    server.use(
      http.post(apiUrl('/games/import'), async ({ request }) => {
        imports.push(await request.json());
        return HttpResponse.json({ id: 'g', source: 'lichess', is_player: true, account_linked: true, has_session: false });
      }),
    );
    render(
      <MemoryRouter>
        <ImportFromOutside />
      </MemoryRouter>,
    );
    paste('https://lichess.org/aBcD1234');
    expect(screen.getByRole('tab', { name: 'From URL' })).toHaveAttribute('aria-selected', 'true');
    const field = screen.getByPlaceholderText('https://lichess.org/aBcD1234');
    expect(field).toHaveValue('https://lichess.org/aBcD1234');
    expect(document.activeElement).toBe(field);
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(imports).toEqual([{ url: 'https://lichess.org/aBcD1234', is_self: true }]));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it.each([
    ['a .pgn file', 'game.pgn', true],
    ['a .txt file', 'Game.TXT', true],
    ['an image', 'board.png', false],
  ])('%s dropped on the window (%s) opens Add Game with its text: %s', async (_what, name, opens) => {
    render(
      <MemoryRouter>
        <ImportFromOutside />
      </MemoryRouter>,
    );
    const drop = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(drop, 'dataTransfer', { value: { types: ['Files'], files: [new File([GAME], name)] } });
    act(() => void window.dispatchEvent(drop));
    expect(drop.defaultPrevented).toBe(true);
    if (opens) expect(await screen.findByLabelText('PGN')).toHaveValue(GAME);
    else {
      await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
      expect(screen.queryByRole('dialog')).toBeNull();
    }
  });

  it('a pasted FEN fills the FEN field, which has the focus', () => {
    render(
      <MemoryRouter>
        <ImportFromOutside />
      </MemoryRouter>,
    );
    paste(START_FEN);
    expect(screen.getByPlaceholderText(/b KQkq e3 0 1$/)).toHaveValue(START_FEN);
    expect(document.activeElement).toBe(screen.getByPlaceholderText(/b KQkq e3 0 1$/));
  });
});

describe('Add Game, "PGN / FEN" tab', () => {
  beforeEach(() => useAppStore.setState({ token: 't', userAccounts: { email: 'a@b.c', has_password: true, has_google: false, show_onboarding_wizard: false, lichess_usernames: ['ann'] } }));

  it('"Open PGN file…" fills the text from the host, keeps it on cancel and shows a read failure', async () => {
    render(<AddGameDialog open onClose={() => undefined} onImported={() => undefined} initial={{}} />);
    bridge().answer('open_pgn_file', () => GAME);
    await userEvent.click(screen.getByRole('button', { name: 'Open PGN file…' }));
    await waitFor(() => expect(screen.getByLabelText('PGN')).toHaveValue(GAME));
    bridge().answer('open_pgn_file', () => null);
    await userEvent.click(screen.getByRole('button', { name: 'Open PGN file…' }));
    expect(screen.getByLabelText('PGN')).toHaveValue(GAME);
    bridge().answer('open_pgn_file', () => {
      throw 'Failed to read file: stream did not contain valid UTF-8 (byte 3)';
    });
    await userEvent.click(screen.getByRole('button', { name: 'Open PGN file…' }));
    expect(await screen.findByText('Failed to read file: stream did not contain valid UTF-8 (byte 3)')).toBeInTheDocument();
  });

  it.each([
    ['names that are not linked ask which side was the player’s', '[White "Carl"]\n[Black "Dora"]\n\n1. e4 *', true],
    ['a linked name needs no question', '[White "Carl"]\n[Black "ANN"]\n\n1. e4 *', false],
  ])('"This is my own game": %s', async (_what, pgn, asks) => {
    const sessions: unknown[] = [];
    server.use(
      http.post(apiUrl('/coaching-sessions/validate'), () => HttpResponse.json({ valid: true, root_fen: START_FEN })),
      http.post(apiUrl('/games/import'), () => HttpResponse.json({ id: 'g', source: 'import', is_player: true, account_linked: false, has_session: false })),
    );
    useAppStore.setState({ createManualSession: async (input) => void sessions.push(input) });
    render(<AddGameDialog open onClose={() => undefined} onImported={() => undefined} initial={{ pgn }} />);
    await userEvent.click(screen.getByRole('checkbox', { name: 'This is my own game' }));
    expect(screen.queryByRole('radiogroup', { name: 'I played' }) !== null).toBe(asks);
    if (asks) await userEvent.click(screen.getByRole('radio', { name: 'Black (Dora)' }));
    await userEvent.click(screen.getByRole('button', { name: 'Import PGN' }));
    await waitFor(() => expect(sessions).toHaveLength(1));
    expect((sessions[0] as { player_color?: string }).player_color).toBe(asks ? 'black' : undefined);
  });
});
