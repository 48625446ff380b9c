import { http, HttpResponse } from 'msw';
import { ACTIVE_COACHING_SESSION_KEY, ACTIVE_THREAD_KEY, useAppStore } from '.';
import type { CoachingSession, Game } from '../api/wire';
import { START_FEN } from '../chess';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';

setupAppTest();

const state = () => useAppStore.getState();
const SESSION = {
  id: 'session-of-a',
  status: 'active',
  root_fen: START_FEN,
  root_pgn: null,
  conversation_threads: [{ id: 'thread-of-a', context_fen: null, messages: [] }],
} as unknown as CoachingSession;
const GAME_OF_A = { id: 'game-of-a', source: 'import', is_player: true, account_linked: false, has_session: false } as Game;

/** Serves `path` only once `release` is called: the answer arrives after whatever happens meanwhile. */
function holdAnswer(method: 'get' | 'post', path: string, answer: () => Response) {
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  server.use(http[method](apiUrl(path), async () => (await held, answer())));
  return release;
}

// Work the first account started just before signing out; its answers come back afterwards.
const CASES: [string, () => () => void, () => Promise<unknown>][] = [
  [
    'a session being resumed',
    () => {
      server.use(http.patch(apiUrl('/coaching-sessions/:id'), () => HttpResponse.json(SESSION)));
      return holdAnswer('get', '/chat/sessions/thread-of-a/messages', () => HttpResponse.json([]));
    },
    () => state().resumeCoachingSession(SESSION),
  ],
  [
    'a library load that fails',
    () => {
      useAppStore.setState({ games: [GAME_OF_A], gamesOffset: 1 });
      return holdAnswer('get', '/games', () => HttpResponse.json({ detail: 'down' }, { status: 503 }));
    },
    () => state().loadGames({}, true),
  ],
  [
    'a library load that succeeds',
    () => holdAnswer('get', '/games', () => HttpResponse.json([GAME_OF_A])),
    () => state().loadGames({}, true),
  ],
  [
    'a profile load',
    () => holdAnswer('get', '/auth/me', () => HttpResponse.json({ email: 'a@example.com', has_password: true, has_google: false })),
    () => state().loadUserAccounts(),
  ],
];

describe('answers to the first account arriving after it signed out', () => {
  it.each(CASES)('%s leaves nothing behind', async (_case, serve, start) => {
    useAppStore.setState({ token: 'token-of-a' });
    const release = serve();
    const running = start().catch(() => undefined);
    state().logout();
    release();
    await running;

    expect(state()).toMatchObject({ token: null, userAccounts: null, coachingSessionId: null, boardState: null, games: [], gamesLoadError: null });
    expect([localStorage.getItem(ACTIVE_COACHING_SESSION_KEY), localStorage.getItem(ACTIVE_THREAD_KEY)]).toEqual([null, null]);
  });
});
