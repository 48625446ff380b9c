import { http, HttpResponse } from 'msw';
import type { CoachingSession, ConversationThread, Game, StoredChatMessage } from '../../api/wire';
import { START_FEN, fenKey } from '../../chess';
import { handleAnalyzeLink } from '../../shell/deepLinks';
import { ACTIVE_COACHING_SESSION_KEY, ACTIVE_THREAD_KEY, useAppStore } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { apiUrl, server } from '../../test/server';
import { fenAfter, shape } from '../../test/trees';

setupAppTest();

const FEN_E4 = fenAfter('e4');
const FEN_E4_E5 = fenAfter('e4', 'e5');
const GAME_PGN = '[White "Magnus"]\n[Black "LichOne"]\n\n1. e4 e5 (1... c5) 2. Nf3 *';
const ACCOUNTS = { email: 'a@b.c', has_password: true, has_google: false, show_onboarding_wizard: false, lichess_usernames: ['lichone'], chessdotcom_usernames: ['cdcOne'] };

const thread = (id: string, extra: Partial<ConversationThread> = {}): ConversationThread => ({
  id,
  context_fen: null,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
  messages: [],
  ...extra,
});

const session = (extra: Partial<CoachingSession> = {}): CoachingSession => ({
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
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
  ...extra,
});

const game = (id: string): Game => ({ id, source: 'import', is_player: false, account_linked: false, has_session: false });

/** Records each request as "METHOD /path" with its JSON body. */
function recordRequests() {
  const seen: { call: string; body: unknown }[] = [];
  server.events.on('request:start', async ({ request }) => {
    const text = request.method === 'GET' ? '' : await request.clone().text();
    seen.push({ call: `${request.method} ${new URL(request.url).pathname.replace(/^.*\/api\/v1/, '')}`, body: text ? JSON.parse(text) : undefined });
  });
  return seen;
}
afterEach(() => server.events.removeAllListeners());

const state = () => useAppStore.getState();
/** The board's move tree once its first look is over (its position analysed) and the tree built in the background. */
const builtTree = () => {
  useAppStore.setState({ readiness: 'quick_done' });
  return vi.waitFor(() => state().boardState?.moveTree ?? Promise.reject(new Error('no tree yet')));
};

/** Fields a session change must reset, filled with leftovers of a previous session. */
const LEFTOVERS = {
  messages: [{ id: 'old', role: 'user' as const, content: 'old', created_at: '' }],
  streamingContent: 'partial',
  streamingStatus: 'Thinking',
  isStreaming: true,
  isThinkingTools: true,
  stockfishResult: {} as never,
  positionFeatures: {} as never,
  gameSummary: {} as never,
  gameAnalysisResult: {} as never,
  gameAnalysisReadiness: 'done' as const,
  readiness: 'full_done' as const,
  fenReadinessCache: { [FEN_E4]: 'full_done' as const },
  conversationThreads: [thread('old-thread')],
  activeTab: 'board' as const,
};

function expectFreshConversationAndAnalysis() {
  expect(state()).toMatchObject({
    streamingContent: '',
    streamingStatus: '',
    isStreaming: false,
    isThinkingTools: false,
    stockfishResult: null,
    positionFeatures: null,
    gameSummary: null,
    gameAnalysisResult: null,
    gameAnalysisReadiness: 'idle',
    readiness: 'pending',
    activeTab: 'coach',
  });
}

describe('createManualSession', () => {
  function serveCreation({ importFails = false, sessionFails = false } = {}) {
    server.use(
      http.post(apiUrl('/games/import'), () =>
        importFails ? HttpResponse.json({ detail: 'Invalid PGN' }, { status: 400 }) : HttpResponse.json(game('g-new')),
      ),
      http.post(apiUrl('/coaching-sessions'), async ({ request }) =>
        sessionFails
          ? HttpResponse.json({ detail: 'Session limit reached' }, { status: 400 })
          : HttpResponse.json(session({ id: 'cs-new', ...((await request.json()) as object) })),
      ),
      http.post(apiUrl('/coaching-sessions/cs-new/conversations'), () => HttpResponse.json({ conversation_id: 't-new' })),
      http.patch(apiUrl('/coaching-sessions/cs-new'), () => HttpResponse.json(session({ id: 'cs-new' }))),
    );
  }

  it('imports the game first, opens the session at its root and remembers both ids', async () => {
    serveCreation();
    const requests = recordRequests();
    useAppStore.setState({ ...LEFTOVERS, userAccounts: ACCOUNTS, games: [game('g-old')] });
    await state().createManualSession({ fen: START_FEN, pgn: GAME_PGN, name: 'Study' });

    expect(requests.map((r) => r.call)).toEqual([
      'POST /games/import',
      'POST /coaching-sessions',
      'POST /coaching-sessions/cs-new/conversations',
      'POST /analysis/start',
    ]);
    expect(requests[0].body).toEqual({ pgn: GAME_PGN });
    expect(requests[1].body).toEqual({ root_fen: START_FEN, root_pgn: GAME_PGN, name: 'Study', game_id: 'g-new' });
    const board = state().boardState!;
    expect(board).toMatchObject({ fen: START_FEN, pgn: GAME_PGN, activeNodeId: 0, activeMoveIndex: 0, orientation: 'black' });
    expect(state()).toMatchObject({ coachingSessionId: 'cs-new', sessionId: 't-new', messages: [], conversationThreads: [], fenReadinessCache: {} });
    expectFreshConversationAndAnalysis();
    expect(shape(await builtTree())).toEqual([
      [0, -1, 0, 'e4 e5 Nf3'],
      [1, 0, 1, 'c5'],
    ]);
    expect(state().coachingSessions.map((s) => s.id)).toEqual(['cs-new']);
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBe('cs-new');
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe('t-new');
    expect(state().games.map((g) => [g.id, g.has_session, g.session_id])).toEqual([
      ['g-new', true, 'cs-new'],
      ['g-old', false, undefined],
    ]);
  });

  it('opens a bare position with its one-tag game text, and still opens when the import fails', async () => {
    serveCreation({ importFails: true });
    const requests = recordRequests();
    await state().createManualSession({ fen: FEN_E4, pgn: null, name: null });

    expect(requests[0].body).toEqual({ fen: FEN_E4 });
    expect(requests[1].body).toEqual({ root_fen: FEN_E4, root_pgn: `[FEN "${FEN_E4}"]\n\n*`, name: null, game_id: null });
    expect(state().boardState).toMatchObject({ fen: FEN_E4, orientation: 'white' });
    expect(shape(await builtTree())).toEqual([[0, -1, 0, '']]);
    expect(state().games).toEqual([]);
  });

  it.each([
    ['the given colour wins over the headers', { player_color: 'white' as const }, 'white'],
    ['the headers name the user as Black', {}, 'black'],
  ])('orientation: %s', async (_case, extra, expected) => {
    serveCreation();
    useAppStore.setState({ userAccounts: ACCOUNTS });
    await state().createManualSession({ fen: START_FEN, pgn: GAME_PGN, name: null, game_id: 'g1', ...extra });
    expect(state().boardState!.orientation).toBe(expected);
  });

  it.each([
    ['a side the names do not tell', '[White "Carl"]\n[Black "Dana"]\n\n1. e4 *', 'black', [{ board_orientation: 'black' }]],
    ['a side against the names', GAME_PGN, 'white', [{ board_orientation: 'white' }]],
    ['the side the names tell', GAME_PGN, 'black', []],
    ['no side', '[White "Carl"]\n[Black "Dana"]\n\n1. e4 *', undefined, []],
  ] as const)('keeps %s with the session for its resumption', async (_case, pgn, side, updates) => {
    serveCreation();
    const patched: Promise<unknown>[] = [];
    server.events.on('request:start', ({ request }) => {
      if (request.method === 'PATCH') patched.push(request.clone().json());
    });
    useAppStore.setState({ userAccounts: ACCOUNTS });
    await state().createManualSession({ fen: START_FEN, pgn, name: null, game_id: 'g1', ...(side ? { player_color: side } : {}) });
    expect(await Promise.all(patched)).toEqual(updates);
    expect(state().boardState!.orientation).toBe(side ?? 'white');
  });

  it('uses a given game id without importing', async () => {
    serveCreation();
    const requests = recordRequests();
    await state().createManualSession({ fen: START_FEN, pgn: GAME_PGN, name: null, game_id: 'g1' });
    expect(requests.map((r) => r.call)).not.toContain('POST /games/import');
    expect(requests.find((r) => r.call === 'POST /coaching-sessions')!.body).toMatchObject({ game_id: 'g1' });
  });

  it('throws the service message and changes nothing when the session cannot be created', async () => {
    serveCreation({ sessionFails: true });
    useAppStore.setState({ coachingSessionId: 'cs-open', sessionId: 't-open' });
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 'cs-open');
    await expect(state().createManualSession({ fen: START_FEN, pgn: null, name: null, game_id: 'g1' })).rejects.toThrow(
      'Session limit reached',
    );
    expect(state()).toMatchObject({ coachingSessionId: 'cs-open', sessionId: 't-open', boardState: null });
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBe('cs-open');
  });
});

describe('resumeCoachingSession', () => {
  const MESSAGES: StoredChatMessage[] = [
    { id: 'm1', role: 'user', content: 'Why e5?', context_fen: FEN_E4, created_at: '2026-01-01T00:00:01Z', feedback: null },
    {
      id: 'm2',
      role: 'assistant',
      content: 'Because. <followup id="f1" questions="And Nf3?|And d4?"/>',
      context_fen: null,
      created_at: '2026-01-01T00:00:02Z',
      feedback: 'up',
    },
    { id: 'm3', role: 'user', content: 'Plain', context_fen: null, created_at: '2026-01-01T00:00:03Z', feedback: null },
  ];

  function serveResume({ messages = () => HttpResponse.json(MESSAGES) as Response } = {}) {
    server.use(
      http.get(apiUrl('/chat/sessions/:id/messages'), () => messages()),
      http.patch(apiUrl('/coaching-sessions/:id'), async ({ params }) => HttpResponse.json(session({ id: String(params.id), name: 'patched' }))),
    );
  }

  it.each<[string, { readiness?: Record<string, 'full_done'>; results?: Record<string, { stockfish: null; features: null }> }, number]>([
    ['asks at once for the analysis of the position it shows', {}, 1],
    ['asks nothing for a position analysed deeply with its results kept', { readiness: { [FEN_E4]: 'full_done' }, results: { [FEN_E4]: { stockfish: null, features: null } } }, 0],
  ])('%s, before the board is shown', async (_name, caches, asked) => {
    serveResume();
    server.use(http.post(apiUrl('/analysis/start'), () => HttpResponse.json({ job_id: 'j1', status: 'running', results: {} })));
    const seen = recordRequests();
    // What happens first: the request for the analysis, or the board in the store.
    const order: string[] = [];
    const unsubscribe = useAppStore.subscribe((now, before) => void (now.boardState !== before.boardState && order.push('board')));
    const realFetch = globalThis.fetch;
    const spy = vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
      if (String(input instanceof Request ? input.url : input).endsWith('/analysis/start')) order.push('ask');
      return realFetch(input, init);
    });
    const keyed = <T,>(cache: Record<string, T> = {}) => Object.fromEntries(Object.entries(cache).map(([fen, v]) => [fenKey(fen), v]));
    useAppStore.setState({ boardState: null, fenReadinessCache: keyed(caches.readiness), positionResultCache: keyed(caches.results) });
    try {
      await state().resumeCoachingSession(session({ root_pgn: GAME_PGN, traversed_fens: [FEN_E4] }));
      // The board's first look is over, as when its analysis answers; the tree follows.
      useAppStore.setState({ readiness: 'quick_done' });
      await vi.waitFor(() => expect(state().boardState?.moveTree).toBeTruthy());
    } finally {
      spy.mockRestore();
      unsubscribe();
    }
    const starts = seen.filter((entry) => entry.call === 'POST /analysis/start');
    expect(starts.map((entry) => entry.body)).toEqual(asked ? [{ fen: FEN_E4, pgn: GAME_PGN, coaching_session_id: 'cs1' }] : []);
    // The board is shown before its move tree, which follows in the background.
    expect(order).toEqual(asked ? ['ask', 'board', 'board'] : ['board', 'board']);
    expect(shape(state().boardState!.moveTree)![0]).toEqual([0, -1, 0, 'e4 e5 Nf3']);
  });

  it('opens the board even when the service never takes the position asked for', async () => {
    serveResume();
    server.use(http.post(apiUrl('/analysis/start'), () => new Promise<Response>(() => undefined)));
    await state().resumeCoachingSession(session({ root_pgn: GAME_PGN, traversed_fens: [FEN_E4] }));
    expect(state()).toMatchObject({ coachingSessionId: 'cs1', boardState: { fen: FEN_E4 } });
  });

  it('shows the last visited position, with the cursor on it once the tree is read, and the latest thread', async () => {
    serveResume();
    useAppStore.setState({ ...LEFTOVERS, coachingSessions: [session({ id: 'other' })] });
    const threads = [thread('t1'), thread('t2', { context_fen: FEN_E4_E5 })];
    await state().resumeCoachingSession(
      session({ root_pgn: GAME_PGN, traversed_fens: [FEN_E4, FEN_E4_E5], board_orientation: 'black', conversation_threads: threads }),
    );

    expect(state().boardState).toMatchObject({ fen: FEN_E4_E5, pgn: GAME_PGN, orientation: 'black' });
    expect(state()).toMatchObject({ coachingSessionId: 'cs1', sessionId: 't2', conversationThreads: threads });
    expectFreshConversationAndAnalysis();
    expect(shape(await builtTree())![0]).toEqual([0, -1, 0, 'e4 e5 Nf3']);
    // The label, the highlighted move and the arrow keys then start from the position shown.
    expect(state().boardState).toMatchObject({ fen: FEN_E4_E5, activeNodeId: 0, activeMoveIndex: 2, lastMove: { fromSquare: 'e7', toSquare: 'e5' } });
    // The per-position analysis cache survives a resume.
    expect(state().fenReadinessCache).toEqual(LEFTOVERS.fenReadinessCache);
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBe('cs1');
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe('t2');

    const [question, answer, plain] = state().messages;
    expect(question).toMatchObject({ id: 'm1', role: 'user', content: 'Why e5?' });
    expect(question.positionBoard).toMatchObject({ fen: FEN_E4, activeNodeId: 0, activeMoveIndex: 0, orientation: 'black' });
    expect(question.positionBoard!.moveTree).not.toBeNull();
    // The answer refers to the thread's position and its tags became records.
    expect(answer).toMatchObject({ id: 'm2', role: 'assistant', content: expect.stringMatching(/^Because\.\s*｢f1｣$/), contextFen: FEN_E4_E5, feedback: 'up' });
    expect(answer.enrichments).toEqual([{ type: 'followup', id: 'f1', questions: ['And Nf3?', 'And d4?'] }]);
    expect(plain.positionBoard).toBeUndefined();
  });

  it('grafts the lines of resumed answers that carry enrichments, in transcript order', async () => {
    serveResume();
    const graft = vi.fn();
    const real = state().expandMoveTreeWithSequences;
    useAppStore.setState({ expandMoveTreeWithSequences: graft });
    try {
      await state().resumeCoachingSession(session({ conversation_threads: [thread('t1', { context_fen: FEN_E4 })] }));
    } finally {
      useAppStore.setState({ expandMoveTreeWithSequences: real });
    }
    expect(graft).toHaveBeenCalledTimes(1);
    expect(graft).toHaveBeenCalledWith([{ contextFen: FEN_E4, enrichments: [expect.objectContaining({ id: 'f1' })] }]);
  });

  it('opens a position-only session at its root with a one-node tree', async () => {
    serveResume();
    await state().resumeCoachingSession(session({ root_fen: FEN_E4, root_pgn: null, traversed_fens: undefined as never }));
    expect(state().boardState).toMatchObject({ fen: FEN_E4, pgn: `[FEN "${FEN_E4}"]\n\n*`, orientation: 'white' });
    expect(shape(await builtTree())).toEqual([[0, -1, 0, '']]);
  });

  it.each([
    ['without threads', [] as ConversationThread[], () => HttpResponse.json(MESSAGES) as Response],
    ['when the transcript cannot be read', [thread('t1')], () => HttpResponse.json({ detail: 'down' }, { status: 500 }) as Response],
  ])('opens without an active thread %s', async (_case, threads, messages) => {
    serveResume({ messages });
    localStorage.setItem(ACTIVE_THREAD_KEY, 'stale');
    useAppStore.setState({ sessionId: 'old', messages: LEFTOVERS.messages });
    await state().resumeCoachingSession(session({ conversation_threads: threads }));
    expect(state()).toMatchObject({ coachingSessionId: 'cs1', sessionId: null, messages: [], conversationThreads: threads });
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe('stale');
  });

  it.each([
    ['archived', { status: 'active' }],
    ['active', {}],
  ] as const)('reactivates in the background: an %s session is patched with %j', async (status, body) => {
    serveResume();
    const requests = recordRequests();
    useAppStore.setState({ coachingSessions: [session({ id: 'x' }), session({ id: 'cs1', name: 'stale' })] });
    await state().resumeCoachingSession(session({ status }));
    await vi.waitFor(() => expect(state().coachingSessions[0].name).toBe('patched'));
    expect(requests.find((r) => r.call.startsWith('PATCH'))).toEqual({ call: 'PATCH /coaching-sessions/cs1', body });
    expect(state().coachingSessions.map((s) => s.id)).toEqual(['cs1', 'x']);
  });
});

describe('clearSession', () => {
  it('forgets the session, its board, conversation and analysis, and both remembered ids', () => {
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 'cs1');
    localStorage.setItem(ACTIVE_THREAD_KEY, 't1');
    useAppStore.setState({ ...LEFTOVERS, coachingSessionId: 'cs1', sessionId: 't1', isLoadingThreads: true, boardState: {} as never });
    state().clearSession();
    expect(state()).toMatchObject({
      boardState: null,
      coachingSessionId: null,
      sessionId: null,
      messages: [],
      conversationThreads: [],
      isLoadingThreads: false,
      fenReadinessCache: {},
      readiness: 'pending',
      stockfishResult: null,
      isStreaming: false,
    });
    expect([localStorage.getItem(ACTIVE_COACHING_SESSION_KEY), localStorage.getItem(ACTIVE_THREAD_KEY)]).toEqual([null, null]);
  });
});

describe('threads', () => {
  const OPEN = { coachingSessionId: 'cs1', sessionId: 't1', conversationThreads: [thread('t1'), thread('t2')], messages: LEFTOVERS.messages };

  it('switches to a thread: answers refer to the given position, questions show White at the bottom', async () => {
    server.use(
      http.get(apiUrl('/chat/sessions/t2/messages'), () =>
        HttpResponse.json([
          { id: 'q', role: 'user', content: 'Q', context_fen: FEN_E4, created_at: '', feedback: null },
          { id: 'a', role: 'assistant', content: 'A', context_fen: FEN_E4, created_at: '', feedback: null },
        ]),
      ),
    );
    useAppStore.setState({ ...OPEN, boardState: { orientation: 'black' } as never, streamingContent: 'x' });
    await state().switchToThread('t2', FEN_E4_E5);
    expect(state()).toMatchObject({ sessionId: 't2', streamingContent: '' });
    expect(state().messages[0].positionBoard!.orientation).toBe('white');
    expect(state().messages[1].contextFen).toBe(FEN_E4_E5);
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe('t2');

    // A thread without a position of its own: the answer has none either.
    await state().switchToThread('t2');
    expect(state().messages[1]).not.toHaveProperty('contextFen');
  });

  it('a failed switch throws and keeps the current thread', async () => {
    server.use(http.get(apiUrl('/chat/sessions/t2/messages'), () => HttpResponse.json({ detail: 'gone' }, { status: 404 })));
    useAppStore.setState(OPEN);
    await expect(state().switchToThread('t2', null)).rejects.toThrow('gone');
    expect(state()).toMatchObject({ sessionId: 't1', messages: OPEN.messages });
  });

  it('a switch answered after its session was left opens nothing in the session open now', async () => {
    let answer!: () => void;
    server.use(
      http.get(apiUrl('/chat/sessions/t2/messages'), async () => {
        await new Promise<void>((resolve) => (answer = resolve));
        return HttpResponse.json([{ id: 'q', role: 'user', content: 'Old game', context_fen: null, created_at: '', feedback: null }]);
      }),
    );
    useAppStore.setState(OPEN);
    const switching = state().switchToThread('t2', null);
    await vi.waitFor(() => expect(answer).toBeDefined());
    state().clearSession();
    useAppStore.setState({ coachingSessionId: 'cs2', sessionId: 't9', messages: [] });
    localStorage.setItem(ACTIVE_THREAD_KEY, 't9');
    answer();
    await switching;
    expect(state()).toMatchObject({ coachingSessionId: 'cs2', sessionId: 't9', messages: [] });
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe('t9');
  });

  it('starts a new thread, then reloads the list', async () => {
    server.use(
      http.post(apiUrl('/coaching-sessions/cs1/conversations'), () => HttpResponse.json({ conversation_id: 't3' })),
      http.get(apiUrl('/coaching-sessions/cs1'), () => HttpResponse.json(session({ conversation_threads: [thread('t1'), thread('t2'), thread('t3')] }))),
    );
    useAppStore.setState(OPEN);
    const pending = state().startNewThread();
    expect(state()).toMatchObject({ sessionId: null, messages: [] });
    await pending;
    expect(state().sessionId).toBe('t3');
    expect(state().conversationThreads.map((t) => t.id)).toEqual(['t1', 't2', 't3']);
    expect(state().isLoadingThreads).toBe(false);
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe('t3');
  });

  it('a failed new thread leaves the session without one; without a session nothing happens', async () => {
    server.use(http.post(apiUrl('/coaching-sessions/cs1/conversations'), () => HttpResponse.json({ detail: 'nope' }, { status: 500 })));
    localStorage.setItem(ACTIVE_THREAD_KEY, 't1');
    useAppStore.setState(OPEN);
    await expect(state().startNewThread()).rejects.toThrow('nope');
    expect(state()).toMatchObject({ coachingSessionId: 'cs1', sessionId: null });
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBeNull();

    useAppStore.setState({ coachingSessionId: null });
    await state().startNewThread(); // no request: an unexpected one would fail the test
  });

  it.each([
    ['the active thread: its transcript goes', 't1', { sessionId: null, messages: [] }, ['t2']],
    ['another thread: the transcript stays', 't2', { sessionId: 't1', messages: OPEN.messages }, ['t1']],
  ])('deleting %s', async (_case, id, expected, left) => {
    server.use(http.delete(apiUrl(`/chat/sessions/${id}`), () => new HttpResponse(null, { status: 204 })));
    localStorage.setItem(ACTIVE_THREAD_KEY, 't1');
    useAppStore.setState(OPEN);
    await state().deleteConversationThread(id, 'cs1');
    expect(state()).toMatchObject(expected);
    expect(state().conversationThreads.map((t) => t.id)).toEqual(left);
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe(expected.sessionId);
  });

  it('deleting the last thread starts a new one at once', async () => {
    server.use(
      http.delete(apiUrl('/chat/sessions/t1'), () => new HttpResponse(null, { status: 204 })),
      http.post(apiUrl('/coaching-sessions/cs1/conversations'), () => HttpResponse.json({ conversation_id: 't9' })),
      http.get(apiUrl('/coaching-sessions/cs1'), () => HttpResponse.json(session({ conversation_threads: [thread('t9')] }))),
    );
    useAppStore.setState({ ...OPEN, conversationThreads: [thread('t1')] });
    await state().deleteConversationThread('t1', 'cs1');
    expect(state().sessionId).toBe('t9');
    expect(state().conversationThreads.map((t) => t.id)).toEqual(['t9']);
  });

  it('a failed deletion throws and changes nothing', async () => {
    server.use(http.delete(apiUrl('/chat/sessions/t1'), () => HttpResponse.json({ detail: 'locked' }, { status: 409 })));
    useAppStore.setState(OPEN);
    await expect(state().deleteConversationThread('t1', 'cs1')).rejects.toThrow('locked');
    expect(state()).toMatchObject(OPEN);
  });

  it('a failed list refresh keeps the list', async () => {
    server.use(http.get(apiUrl('/coaching-sessions/cs1'), () => HttpResponse.json({ detail: 'down' }, { status: 500 })));
    useAppStore.setState(OPEN);
    await state().loadConversationThreads('cs1');
    expect(state()).toMatchObject({ conversationThreads: OPEN.conversationThreads, isLoadingThreads: false });
  });
});

describe('sharing', () => {
  it('merges the new share state into the session entry; a failure changes nothing', async () => {
    let fail = false;
    server.use(
      http.post(apiUrl('/coaching-sessions/cs1/share/toggle'), () =>
        fail ? HttpResponse.json({ detail: 'no' }, { status: 500 }) : HttpResponse.json({ share_token: 'tok', share_enabled: true }),
      ),
    );
    useAppStore.setState({ coachingSessions: [session({ id: 'x' }), session()] });
    await state().toggleSessionSharing('cs1');
    expect(state().coachingSessions.map((s) => [s.id, s.share_enabled, s.share_token])).toEqual([
      ['x', false, null],
      ['cs1', true, 'tok'],
    ]);
    fail = true;
    const before = state().coachingSessions;
    await expect(state().toggleSessionSharing('cs1')).rejects.toThrow();
    expect(state().coachingSessions).toBe(before);
  });
});

describe('analyse links', () => {
  it('a link with a position and game text opens a new session on it', async () => {
    server.use(
      http.post(apiUrl('/games/import'), () => HttpResponse.json(game('g1'))),
      http.post(apiUrl('/coaching-sessions'), () => HttpResponse.json(session({ id: 'cs-link' }))),
      http.post(apiUrl('/coaching-sessions/cs-link/conversations'), () => HttpResponse.json({ conversation_id: 't1' })),
    );
    const navigate = vi.fn();
    await handleAnalyzeLink(`orvalis://analyze?fen=${encodeURIComponent(START_FEN)}&pgn=${encodeURIComponent(GAME_PGN)}`, navigate);
    expect(navigate).toHaveBeenCalledWith('/');
    expect(state().coachingSessionId).toBe('cs-link');
    expect(state().boardState).toMatchObject({ fen: START_FEN, pgn: GAME_PGN });
  });

  it('a link naming a session the service does not know leaves the open session as it was', async () => {
    server.use(http.get(apiUrl('/coaching-sessions/gone'), () => HttpResponse.json({ detail: 'Coaching session not found' }, { status: 404 })));
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 'cs1');
    const open = { coachingSessionId: 'cs1', sessionId: 't1', messages: LEFTOVERS.messages, boardState: { fen: FEN_E4 } as never };
    useAppStore.setState(open);
    const navigate = vi.fn();
    await handleAnalyzeLink('orvalis://analyze?session=gone', navigate);
    expect(navigate).not.toHaveBeenCalled();
    expect(state()).toMatchObject(open);
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBe('cs1');
  });
});
