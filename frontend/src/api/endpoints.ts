import { api } from './client';
import type {
  AuthTokenResponse,
  CoachingSession,
  CoachingSessionCreate,
  CoachingSessionUpdate,
  ConversationCreated,
  Game,
  GameImportRequest,
  GameListQuery,
  GamePgnResponse,
  GameSource,
  Platform,
  PlatformValidateResponse,
  SessionValidateRequest,
  SessionValidateResponse,
  ShareToggleResponse,
  StoredChatMessage,
  UserAccounts,
  UserAccountsUpdate,
} from './wire';
import type { AnalysisStartResponse, GameAnalysisStartResponse, GameSyncResponse } from './wire/analysis';

// One thin wrapper per endpoint of the service; answers are returned unchanged.
// Path segments are the service's own URL-safe identifiers and are not escaped.

const credentials = (email: string, password: string) => ({ email, password });

export const login = (email: string, password: string) =>
  api.post<AuthTokenResponse>('/auth/login', credentials(email, password), { skipSessionCheck: true });

export const register = (email: string, password: string) =>
  api.post<AuthTokenResponse>('/auth/register', credentials(email, password), { skipSessionCheck: true });

export const getMe = () => api.get<UserAccounts>('/auth/me');

export const updateMe = (changes: UserAccountsUpdate) => api.put<UserAccounts>('/auth/me', changes);

export async function changePassword(currentPassword: string, newPassword: string): Promise<void> {
  await api.put('/auth/password', { current_password: currentPassword, new_password: newPassword });
}

export async function completeGoogleLink(googleJwt: string): Promise<void> {
  await api.post('/auth/google/link/complete', { google_jwt: googleJwt });
}

export const unlinkGoogle = () => api.delete<UserAccounts>('/auth/google/unlink');

export const validatePlatformUsername = (platform: Platform, username: string) =>
  api.post<PlatformValidateResponse>('/auth/platform/validate', { platform, username });

export const createCoachingSession = (record: CoachingSessionCreate) =>
  api.post<CoachingSession>('/coaching-sessions', record);

export const getCoachingSession = (id: string) => api.get<CoachingSession>(`/coaching-sessions/${id}`);

export const updateCoachingSession = (id: string, changes: CoachingSessionUpdate) =>
  api.patch<CoachingSession>(`/coaching-sessions/${id}`, changes);

/** Opens a new conversation thread; resolves with its id alone. */
export async function createConversation(sessionId: string): Promise<string> {
  const answer = await api.post<ConversationCreated>(`/coaching-sessions/${sessionId}/conversations`);
  return answer.conversation_id;
}

export const toggleSessionShare = (sessionId: string) =>
  api.post<ShareToggleResponse>(`/coaching-sessions/${sessionId}/share/toggle`);

export const validateSessionInput = (input: SessionValidateRequest) =>
  api.post<SessionValidateResponse>('/coaching-sessions/validate', input);

export const getThreadMessages = (conversationId: string) =>
  api.get<StoredChatMessage[]>(`/chat/sessions/${conversationId}/messages`);

export async function deleteThread(conversationId: string): Promise<void> {
  await api.delete(`/chat/sessions/${conversationId}`);
}

export const startAnalysis = (fen: string, pgn: string | null, coachingSessionId: string | null) =>
  api.post<AnalysisStartResponse>('/analysis/start', { fen, pgn, coaching_session_id: coachingSessionId });

export const startGameAnalysis = (pgn: string) => api.post<GameAnalysisStartResponse>('/game-analysis/start', { pgn });

/** Query text in the given key order, leaving out keys without a value. */
export function queryString(entries: [string, string | number | boolean | undefined | null][]): string {
  const params = new URLSearchParams();
  for (const [key, value] of entries) {
    if (value !== undefined && value !== null) params.append(key, String(value));
  }
  const text = params.toString();
  return text === '' ? '' : `?${text}`;
}

export const listGames = (query: GameListQuery = {}) =>
  api.get<Game[]>(
    '/games' +
      queryString([
        ['limit', query.limit],
        ['offset', query.offset],
        ['source', query.source],
        ['analyzed', query.analyzed],
        ['ownership', query.ownership],
      ]),
  );

export const importGame = (input: GameImportRequest) => api.post<Game>('/games/import', input);

export const getGamePgn = (platform: GameSource, gameId: string, gameType?: string | null) =>
  api.get<GamePgnResponse>(
    '/games/pgn' +
      queryString([
        ['platform', platform],
        ['game_id', gameId],
        ['game_type', gameType],
      ]),
  );

export const syncGames = (platform: Platform, username: string) =>
  api.post<GameSyncResponse>('/games/sync', { platform, username, limit: 200 });

// Streamed endpoints: relayed by the host (see streams/), addressed here.
export const CHAT_MESSAGE_PATH = '/chat/message';
export const analysisEventsPath = (jobId: string) => `/analysis/jobs/${jobId}/events`;
export const gameAnalysisEventsPath = (jobId: string) => `/game-analysis/jobs/${jobId}/events`;
