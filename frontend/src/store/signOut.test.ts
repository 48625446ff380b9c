import { ACTIVE_COACHING_SESSION_KEY, ACTIVE_THREAD_KEY, createAppStore, initialFields, PERSIST_KEY } from '.';
import type { CoachingSession, ConversationThread, Game, ServiceConfig, UserAccounts } from '../api/wire';
import type { GameAnalysisResult, GameSummary, PositionFeatures, StockfishResult } from '../api/wire/analysis';
import type { StoreFields } from './types';

afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});

const FEN = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';

// An account in the middle of its work: every field away from its initial value. Typed as the
// whole record, so a field added to the store cannot be left out of this list.
const SIGNED_IN: StoreFields = {
  token: 'token-of-a',
  userAccounts: { email: 'a@example.com', has_password: true, has_google: false, show_onboarding_wizard: false } as UserAccounts,
  theme: 'light',
  provider: 'openai',
  boardState: { fen: FEN, moveTree: null, activeNodeId: 0, activeMoveIndex: 1, orientation: 'black' },
  activeTab: 'game',
  readiness: 'full_done',
  analysisFailing: true,
  fenReadinessCache: { [FEN]: 'full_done' },
  positionResultCache: { [FEN]: { stockfish: null, features: null } },
  stockfishResult: { score: 30 } as unknown as StockfishResult,
  positionFeatures: { themes: [] } as unknown as PositionFeatures,
  gameSummary: { white_accuracy: 90 } as unknown as GameSummary,
  gameAnalysisReadiness: 'done',
  gameAnalysisResult: { moves: [] } as unknown as GameAnalysisResult,
  coachingSessionId: 'session-of-a',
  coachingSessions: [{ id: 'session-of-a', share_enabled: true } as CoachingSession],
  sessionId: 'thread-of-a',
  conversationThreads: [{ id: 'thread-of-a' } as ConversationThread],
  isLoadingThreads: true,
  messages: [{ id: 'm1', role: 'user', content: 'A private question', created_at: '2026-01-01T00:00:00Z' }],
  streamingContent: 'Half an answer',
  streamingStatus: 'Thinking',
  streamingFen: FEN,
  isStreaming: true,
  isThinkingTools: true,
  scrollToBottomSignal: 4,
  pendingInputText: 'Why Nf3?',
  pendingInputFen: FEN,
  games: [{ id: 'game-of-a' } as Game],
  isLoadingGames: true,
  gamesOffset: 20,
  gamesHasMore: false,
  gamesFilters: { ownership: 'mine', source: 'lichess', analyzed: 'yes' },
  gamesLoadError: 'Failed to load games',
  updateReady: true,
  updateBannerDismissed: true,
  updating: true,
  updateError: 'Update failed: signature check failed',
  currentVersion: '0.2.94',
  serviceConfig: { desktop_minimum_required_version: '0.0.0', versions: { desktop: '0.3.0' } } as ServiceConfig,
};

// What the machine keeps for whoever signs in next; every other field returns to its initial value.
const KEPT: ReadonlySet<keyof StoreFields> = new Set(['theme', 'currentVersion', 'serviceConfig', 'updateReady', 'updating', 'updateBannerDismissed'] as const);

function signedInStore() {
  const app = createAppStore(localStorage);
  app.setState(SIGNED_IN);
  localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 'session-of-a');
  localStorage.setItem(ACTIVE_THREAD_KEY, 'thread-of-a');
  // An answer's text still waiting for its frame.
  app.getState().appendStreamChunk(' and the rest of it');
  return app;
}

const fieldsOf = (state: object) =>
  Object.fromEntries(Object.entries(state).filter(([, value]) => typeof value !== 'function'));

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

describe('signing out', () => {
  it('starts from a record in which every field differs from its initial value', () => {
    const initial = initialFields();
    const unchanged = (Object.keys(SIGNED_IN) as (keyof StoreFields)[]).filter(
      (key) => JSON.stringify(SIGNED_IN[key]) === JSON.stringify(initial[key]),
    );
    expect(unchanged).toEqual([]);
  });

  it.each([
    ['the Sign out button', (app: ReturnType<typeof signedInStore>) => app.getState().logout(), null],
    ['a cleared token', (app: ReturnType<typeof signedInStore>) => app.getState().setToken(null), null],
    ['another account signing in', (app: ReturnType<typeof signedInStore>) => app.getState().setToken('token-of-b'), 'token-of-b'],
  ])('by %s leaves nothing of the account in the store or in local storage', async (_how, signOut, token) => {
    const app = signedInStore();
    signOut(app);
    await nextFrame();

    const initial = initialFields();
    const expected = Object.fromEntries(
      (Object.keys(SIGNED_IN) as (keyof StoreFields)[]).map((key) => [key, KEPT.has(key) ? SIGNED_IN[key] : initial[key]]),
    );
    expect(fieldsOf(app.getState())).toEqual({ ...expected, token });

    const stored = Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)]));
    expect(stored).toEqual({
      [PERSIST_KEY]: JSON.stringify({ state: { token, provider: 'anthropic', theme: 'light' }, version: 0 }),
    });
  });

  it('stores a new token of the same account without dropping its work', () => {
    const app = signedInStore();
    app.getState().setToken('token-of-a');
    expect(app.getState()).toMatchObject({ coachingSessionId: 'session-of-a', messages: SIGNED_IN.messages });
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBe('session-of-a');
  });

  it('gives a restart nothing to reopen', () => {
    signedInStore().getState().logout();
    const restarted = createAppStore(localStorage).getState();
    expect(restarted).toMatchObject({ token: null, theme: 'light', coachingSessionId: null, boardState: null });
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBeNull();
  });
});
