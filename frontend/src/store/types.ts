import type { StoreApi } from 'zustand';
import type { MoveInfo, MoveTree } from '../chess';
import type { CoachingSession, ConversationThread, Game, Platform, UserAccounts } from '../api/wire';
import type { GameAnalysisResult, GameSummary, GameSyncResponse, PositionFeatures, StockfishResult } from '../api/wire/analysis';

export type Theme = 'dark' | 'light';
export type Orientation = 'white' | 'black';
export type Readiness = 'pending' | 'running' | 'quick_done' | 'full_done';
export type GameAnalysisReadiness = 'idle' | 'running' | 'done';
export type WorkspaceTab = 'coach' | 'game' | 'board';

/** The position or game on the coach board and the point shown. */
export interface BoardState {
  fen: string;
  pgn?: string;
  moveTree: MoveTree | null;
  activeNodeId: number;
  /** Moves of the active node played to reach the point shown (0 = the node's start). */
  activeMoveIndex: number;
  orientation: Orientation;
  lastMove?: MoveInfo;
}

/** A transcript entry; server messages keep the service's id. */
export interface ChatMessage {
  id: string;
  role: 'user' | 'assistant' | 'error';
  content: string;
  created_at: string;
  positionBoard?: BoardState;
  enrichments?: unknown[];
  contextFen?: string;
  feedback?: 'up' | 'down' | null;
}

export interface GamesFilters {
  ownership: 'all' | 'mine' | 'subscribed';
  source: 'all' | 'lichess' | 'chessdotcom' | 'import';
  analyzed: 'all' | 'no' | 'yes';
}

export interface StoreFields {
  token: string | null;
  userAccounts: UserAccounts | null;
  theme: Theme;
  provider: string;
  boardState: BoardState | null;
  activeTab: WorkspaceTab;
  readiness: Readiness;
  fenReadinessCache: Readonly<Record<string, Readiness>>;
  stockfishResult: StockfishResult | null;
  positionFeatures: PositionFeatures | null;
  gameSummary: GameSummary | null;
  gameAnalysisReadiness: GameAnalysisReadiness;
  gameAnalysisResult: GameAnalysisResult | null;
  coachingSessionId: string | null;
  coachingSessions: CoachingSession[];
  sessionId: string | null;
  conversationThreads: ConversationThread[];
  isLoadingThreads: boolean;
  messages: ChatMessage[];
  streamingContent: string;
  streamingStatus: string;
  streamingFen: string;
  isStreaming: boolean;
  isThinkingTools: boolean;
  scrollToBottomSignal: number;
  pendingInputText: string | null;
  games: Game[];
  isLoadingGames: boolean;
  gamesOffset: number;
  gamesHasMore: boolean;
  gamesFilters: GamesFilters;
}

export interface FoundationActions {
  setToken(token: string | null): void;
  logout(): void;
  setUserAccounts(accounts: UserAccounts): void;
  loadUserAccounts(): Promise<void>;
  initializeFromStorage(): Promise<void>;
  setTheme(theme: Theme): void;
  setBoardState(board: BoardState): void;
  setFenReadiness(fen: string, value: 'quick_done' | 'full_done'): void;
  getFenReadiness(fen: string): Readiness | null;
  populateInputWithQuestion(text: string, fen?: string): void;
  clearPendingInputText(): void;
}

export interface ManualSessionInput {
  fen: string;
  pgn: string | null;
  name: string | null;
  game_id?: string;
  player_color?: Orientation;
}

export interface GamesActions {
  loadGames(filters?: Partial<GamesFilters>, reset?: boolean): Promise<void>;
  loadMoreGames(): Promise<void>;
  addGameToList(game: Game): void;
  setGamesFilters(filters: Partial<GamesFilters>): void;
}

export interface SyncActions {
  syncPlatformGames(platform: Platform, username: string): Promise<GameSyncResponse>;
}

// Supplied by the coaching-session slice; until it is assembled here the
// callers skip them.
export interface FeatureActions {
  resumeCoachingSession?(session: CoachingSession): Promise<void>;
  createManualSession?(input: ManualSessionInput): Promise<void>;
}

export type AppState = StoreFields & FoundationActions & GamesActions & SyncActions & FeatureActions;

/** What each slice of actions is given by the store. */
export type StoreSet = StoreApi<AppState>['setState'];
export type StoreGet = StoreApi<AppState>['getState'];
