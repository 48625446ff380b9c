import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import type { CoachingSession } from '../api/wire';
import type { GameAnalysisResult } from '../api/wire/analysis';
import { START_FEN } from '../chess';
import { MemoryRouter, useRouter } from '../shell/router';
import { ACTIVE_COACHING_SESSION_KEY, normaliseBoardState, useAppStore } from '../store';
import type { BoardState } from '../store/types';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { HOVER_GAP_MS, HOVER_REST_MS } from '../board/hoverIntent';
import { CoachWorkspace } from './CoachWorkspace';

const { bridge } = setupAppTest();

// Size observers the page creates, so a test can report a new width.
const observers: { element: Element; callback: ResizeObserverCallback; self: ResizeObserver }[] = [];
class TestResizeObserver {
  constructor(private readonly callback: ResizeObserverCallback) {}
  observe(element: Element) {
    observers.push({ element, callback: this.callback, self: this as unknown as ResizeObserver });
  }
  unobserve() {}
  disconnect() {
    for (let i = observers.length - 1; i >= 0; i--) if (observers[i].self === (this as unknown)) observers.splice(i, 1);
  }
}
beforeEach(() => {
  observers.length = 0;
  vi.stubGlobal('ResizeObserver', TestResizeObserver);
});
afterEach(() => vi.unstubAllGlobals());

function resizeWorkspace(width: number) {
  const area = document.querySelector('.coach-workspace__area')!;
  act(() => {
    for (const o of observers.filter((entry) => entry.element === area)) {
      o.callback([{ target: area, contentRect: { width } } as unknown as ResizeObserverEntry], o.self);
    }
  });
}

const SESSION: CoachingSession = {
  id: 'cs1',
  name: null,
  status: 'active',
  root_fen: START_FEN,
  root_pgn: null,
  game_id: null,
  traversed_fens: [],
  board_orientation: null,
  conversation_threads: [],
  share_enabled: false,
  share_token: null,
  created_at: '',
  updated_at: '',
};
const PGN = '[White "alice"]\n[Black "Dan"]\n\n1. e4 e5 2. Nf3 *';

function Path() {
  return <output data-testid="path">{useRouter().path}</output>;
}

function openWorkspace(extra = {}) {
  useAppStore.setState({
    coachingSessionId: 'cs1',
    coachingSessions: [SESSION],
    boardState: normaliseBoardState({ fen: START_FEN, pgn: PGN, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' }),
    ...extra,
  });
  return render(
    <MemoryRouter>
      <Path />
      <CoachWorkspace />
    </MemoryRouter>,
  );
}

const tabNames = () => screen.queryAllByRole('tab').map((tab) => tab.textContent);
const selectedTab = () => screen.getAllByRole('tab').find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent;
/** Lets the pointer rest on what it is over for `ms` (a preview shows after a rest). */
const restPointer = (ms = HOVER_REST_MS) => act(() => new Promise<void>((resolve) => setTimeout(resolve, ms + 10)));
const layout = () => document.querySelector('.coach-workspace__area')?.getAttribute('data-layout');

describe('layout', () => {
  it('is narrow before the first measurement and follows the width across 520 and 800', () => {
    openWorkspace();
    expect(layout()).toBe('narrow');
    expect(tabNames()).toEqual(['Coach', 'Analysis', 'Board']);
    for (const [width, mode, tabs] of [
      [519, 'narrow', ['Coach', 'Analysis', 'Board']],
      [520, 'medium', ['Coach', 'Analysis']],
      [799, 'medium', ['Coach', 'Analysis']],
      [800, 'wide', ['Game', 'Position']],
      [519, 'narrow', ['Coach', 'Analysis', 'Board']],
    ] as const) {
      resizeWorkspace(width);
      expect([width, layout(), tabNames()]).toEqual([width, mode, tabs]);
    }
  });

  it('takes the layout of the width it has when first drawn, before the size observer reports, and draws no other first', () => {
    const box = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      return new DOMRect(0, 0, this.classList.contains('coach-workspace__area') ? 1300 : 0, 700);
    });
    const inserted = new MutationObserver(() => undefined);
    inserted.observe(document.body, { childList: true, subtree: true });
    try {
      openWorkspace();
      expect(layout()).toBe('wide');
      // No layout was put in the page on the way and thrown away.
      const removed = inserted.takeRecords().flatMap((record) => [...record.removedNodes]);
      expect(removed.filter((node) => node instanceof Element).map((node) => (node as Element).className)).toEqual([]);
    } finally {
      inserted.disconnect();
      box.mockRestore();
    }
  });

  it('the narrow Board tab shows the board with its linear move list; the medium layout shows Coach instead', async () => {
    openWorkspace();
    await userEvent.click(screen.getByRole('tab', { name: 'Board' }));
    expect(useAppStore.getState().activeTab).toBe('board');
    expect(document.querySelector('.workspace-narrow__board')).toBeInTheDocument();
    expect(document.querySelector('.workspace-narrow__moves')).toBeInTheDocument();
    resizeWorkspace(600);
    expect(selectedTab()).toBe('Coach');
    expect(document.querySelector('.workspace-analysis')).not.toBeInTheDocument();
    expect(document.querySelector('.board-column--bordered')).toBeInTheDocument();
  });

  it('a move under the pointer in the list lays its position over the board until the pointer leaves', async () => {
    openWorkspace();
    resizeWorkspace(600);
    const move = await screen.findByText('e5');
    expect(screen.queryByTestId('preview-board')).not.toBeInTheDocument();
    fireEvent.mouseEnter(move);
    await restPointer();
    const preview = screen.getByTestId('preview-board');
    // The position after 1… e5, not the board's.
    expect(['e5', 'e7', 'e4'].map((square) => preview.querySelector(`[data-square="${square}"] [data-piece]`)?.getAttribute('data-piece') ?? null)).toEqual(['bP', null, 'wP']);
    fireEvent.mouseLeave(move);
    await restPointer(HOVER_GAP_MS);
    expect(screen.queryByTestId('preview-board')).not.toBeInTheDocument();
    expect(useAppStore.getState().boardState!.activeMoveIndex).toBe(0);
  });

  it('a clicked move under the pointer shows the board itself, not a preview over it', async () => {
    openWorkspace();
    resizeWorkspace(600);
    const move = await screen.findByText('e5');
    fireEvent.mouseEnter(move);
    await restPointer();
    expect(screen.getByTestId('preview-board')).toBeInTheDocument();
    fireEvent.click(move);
    expect(useAppStore.getState().boardState!.activeMoveIndex).toBe(2);
    expect(screen.queryByTestId('preview-board')).not.toBeInTheDocument();
    // Another move under the pointer is previewed again.
    fireEvent.mouseLeave(move);
    fireEvent.mouseEnter(screen.getByText('e4'));
    await restPointer();
    expect(screen.getByTestId('preview-board')).toBeInTheDocument();
  });

  it('keeps the evaluation bar under the board from the start, with or without analysis', () => {
    openWorkspace();
    resizeWorkspace(600);
    expect(document.querySelector('.board-column__eval')).toHaveTextContent('Analyzing…');
    act(() => useAppStore.setState({ positionFeatures: {} as never }));
    act(() => useAppStore.setState({ positionFeatures: null }));
    expect(document.querySelector('.board-column__eval')).toBeInTheDocument();
  });

  it('wide: the analysis column stacks its panels from 400 pixels, and its divider stops at 160', () => {
    openWorkspace();
    resizeWorkspace(1200);
    const [first] = screen.getAllByRole('separator');
    const side = () => document.querySelector<HTMLElement>('.analysis-side-panel')!;
    expect(side().style.width).toBe('285px');
    expect(tabNames()).toEqual(['Game', 'Position']);

    const drag = (from: number, to: number) => {
      fireEvent.mouseDown(first, { clientX: from });
      fireEvent.mouseMove(document, { clientX: to });
      fireEvent.mouseUp(document, { clientX: to });
    };
    drag(500, 614);
    expect(side().style.width).toBe('399px');
    expect(tabNames()).toEqual(['Game', 'Position']);
    drag(500, 501);
    expect(side().style.width).toBe('400px');
    expect(tabNames()).toEqual([]);
    drag(500, -1000);
    expect(side().style.width).toBe('160px');
    // Movements after the release move nothing.
    fireEvent.mouseMove(document, { clientX: 900 });
    expect(side().style.width).toBe('160px');
  });
});

describe('the focus on opening', () => {
  const wideFromTheStart = () =>
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      return new DOMRect(0, 0, this.classList.contains('coach-workspace__area') ? 1300 : 400, 700);
    });
  const board = (treeIn: boolean, activeMoveIndex: number): BoardState => {
    const settled = normaliseBoardState({ fen: START_FEN, pgn: PGN, moveTree: null, activeNodeId: 0, activeMoveIndex, orientation: 'white' });
    return treeIn ? settled : { ...settled, moveTree: null };
  };

  it.each([
    ['at the start of the game', 0, () => screen.getByTestId('move-list')],
    ['on a move of the game', 2, () => screen.getByText('e5')],
  ])('a session opened with the focus nowhere hands it to the moves %s, once they are in', async (_, activeMoveIndex, tabStop) => {
    const box = wideFromTheStart();
    try {
      // The tree of a game is built after the board's first look.
      openWorkspace({ boardState: board(false, activeMoveIndex) });
      await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      expect(document.activeElement).toBe(document.body);
      act(() => useAppStore.setState({ boardState: board(true, activeMoveIndex) }));
      await waitFor(() => expect(document.activeElement).toBe(tabStop()));
    } finally {
      box.mockRestore();
    }
  });

  it('without moves on show (the narrow Coach tab) the focus goes to the first control of the area', async () => {
    openWorkspace();
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'Coach' })));
  });

  it('leaves a focus the player holds elsewhere', async () => {
    const elsewhere = document.body.appendChild(document.createElement('button'));
    elsewhere.focus();
    try {
      openWorkspace();
      await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      expect(document.activeElement).toBe(elsewhere);
    } finally {
      elsewhere.remove();
    }
  });
});

describe('without a session', () => {
  it('goes to the game library and shows only the header', async () => {
    openWorkspace({ coachingSessionId: null, boardState: null });
    await waitFor(() => expect(screen.getByTestId('path')).toHaveTextContent('/games'));
  });
});

describe('header', () => {
  const ANALYSIS = { pgn_headers: {}, result: '0-1', opening_name: 'Petrov', eco_code: 'C42' } as unknown as GameAnalysisResult;

  it('names the players, the result and the opening once the game is analysed', () => {
    openWorkspace({
      gameAnalysisResult: ANALYSIS,
      userAccounts: { email: '', has_password: true, has_google: false, show_onboarding_wizard: false, lichess_usernames: ['Alice'] },
    });
    const header = document.querySelector('.session-header')!;
    expect(header).toHaveTextContent('|You (alice)vsDanBlack winsC42: Petrov');
  });

  it('"Back" closes the session and opens the library', async () => {
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 'cs1');
    openWorkspace();
    await userEvent.click(screen.getByTitle('Back to your game library'));
    expect(screen.getByTestId('path')).toHaveTextContent('/games');
    expect(useAppStore.getState()).toMatchObject({ coachingSessionId: null, boardState: null });
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBeNull();
  });

  it('turns sharing on, then copies the public link', async () => {
    let answer!: () => void;
    server.use(
      http.post(apiUrl('/coaching-sessions/cs1/share/toggle'), () => new Promise<Response>((resolve) => (answer = () => resolve(HttpResponse.json({ share_token: 'tok', share_enabled: true }))))),
    );
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    openWorkspace();
    expect(screen.queryByTitle('Copy public link')).not.toBeInTheDocument();

    await userEvent.click(screen.getByTitle('Make session shareable'));
    expect(screen.getByTitle('Make session shareable')).toHaveTextContent('…');
    await waitFor(() => expect(answer).toBeDefined());
    answer();
    await userEvent.click(await screen.findByTitle('Copy public link'));
    expect(screen.getByTitle('Disable sharing')).toBeInTheDocument();
    expect(writeText).toHaveBeenCalledWith(expect.stringMatching(/\/share\/session\/tok$/));
    expect(screen.getByTitle('Copied!')).toHaveTextContent('✓');
  });

  it('opens the link in the browser when the clipboard refuses', async () => {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async () => Promise.reject(new Error('denied')) }, configurable: true });
    openWorkspace({ coachingSessions: [{ ...SESSION, share_enabled: true, share_token: 'tok' }] });
    await userEvent.click(screen.getByTitle('Copy public link'));
    await waitFor(() => expect(screen.getByTitle('Copied!')).toBeInTheDocument());
    expect(bridge().invokes).toContainEqual({ name: 'opener:open_url', args: { url: expect.stringMatching(/\/share\/session\/tok$/) } });
  });

  it('a failed toggle changes nothing; while an answer streams the controls are hidden', async () => {
    server.use(http.post(apiUrl('/coaching-sessions/cs1/share/toggle'), () => HttpResponse.json({ detail: 'no' }, { status: 500 })));
    openWorkspace();
    await userEvent.click(screen.getByTitle('Make session shareable'));
    await waitFor(() => expect(screen.getByTitle('Make session shareable')).not.toHaveTextContent('…'));
    act(() => useAppStore.setState({ isStreaming: true }));
    expect(screen.queryByTitle('Make session shareable')).not.toBeInTheDocument();
  });
});
