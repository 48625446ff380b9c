import type { StoreApi } from 'zustand';
import type { MoveInfo, MoveTree } from '../chess';
import type { AnswerSequences, Enrichment, PositionLibrary } from '../coaching/tags';
import type { CoachingSession, ConversationThread, Game, Platform, ServiceConfig, UserAccounts } from '../api/wire';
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

/** What the analysis of one position has delivered so far. */
export interface PositionResults {
  stockfish: StockfishResult | null;
  features: PositionFeatures | null;
}

/** A transcript entry; server messages keep the service's id. */
export interface ChatMessage {
  id: string;
  role: 'user' | 'assistant' | 'error';
  content: string;
  created_at: string;
  positionBoard?: BoardState;
  enrichments?: Enrichment[];
  contextFen?: string;
  feedback?: 'up' | 'down' | null;
}

export interface GamesFilters {
  ownership: 'all' | 'mine' | 'subscribed';
  source: 'all' | 'lichess' | 'chessdotcom' | 'import';
  analyzed: 'all' | 'no' | 'yes';
}

export interface StoreFields extends UpdateFields {
  token: string | null;
  userAccounts: UserAccounts | null;
  theme: Theme;
  provider: string;
  boardState: BoardState | null;
  activeTab: WorkspaceTab;
  readiness: Readiness;
  /** The position's analysis keeps failing (the service is out of reach): nothing waits on it. */
  analysisFailing: boolean;
  fenReadinessCache: Readonly<Record<string, Readiness>>;
  /** The last engine result and features seen for each position (by fenKey), shown again on return. */
  positionResultCache: Readonly<Record<string, PositionResults>>;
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
  /** The position the question in `pendingInputText` is about, when it is not the board's. */
  pendingInputFen: string | null;
  games: Game[];
  isLoadingGames: boolean;
  gamesOffset: number;
  gamesHasMore: boolean;
  gamesFilters: GamesFilters;
  /** Why the last list load failed; cleared by the next that succeeds. */
  gamesLoadError: string | null;
}

export interface FoundationActions {
  setToken(token: string | null): void;
  logout(): void;
  setUserAccounts(accounts: UserAccounts): void;
  loadUserAccounts(): Promise<void>;
  initializeFromStorage(): Promise<void>;
  setTheme(theme: Theme): void;
  setBoardState(board: BoardState): void;
  /**
   * `board` as it is to be put in the store, with the move tree of its game text left out and
   * built there in short slices between other work; `settleMoveTree` finishes it at once.
   */
  deferMoveTree(board: BoardState): BoardState;
  /** Finishes the store's board's move tree if it is still being built, so what follows reads it whole. */
  settleMoveTree(): void;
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
  /** Resumes the game's session, or opens a new one on it; throws what the service calls throw. */
  startSessionFromGame(game: Game): Promise<void>;
  /** Imports a game by its address and puts it at the head of the list; failures propagate. */
  importGameFromUrl(url: string): Promise<Game>;
}

export interface UpdateFields {
  /** The host's updater has found an update. */
  updateReady: boolean;
  updateBannerDismissed: boolean;
  /** An update-and-restart is running. */
  updating: boolean;
  /** Why the last update-and-restart failed; cleared when the next one starts. */
  updateError: string | null;
  /** The running version; empty until the host has answered. */
  currentVersion: string;
  /** The last parsed answer of /auth/config, whatever its status. */
  serviceConfig: ServiceConfig | null;
}

export interface UpdateActions {
  checkForUpdate(): Promise<void>;
  loadCurrentVersion(): Promise<void>;
  loadServiceConfig(): Promise<void>;
  dismissUpdateBanner(): void;
  /** Rejects when the download, verification or installation fails. */
  updateAndRestart(): Promise<void>;
}

export interface AnalysisActions {
  setReadiness(readiness: Readiness): void;
  setStockfishResult(result: StockfishResult | null): void;
  setPositionFeatures(features: PositionFeatures | null): void;
  setGameSummary(summary: GameSummary | null): void;
  setGameAnalysisReadiness(readiness: GameAnalysisReadiness): void;
  setGameAnalysisResult(result: GameAnalysisResult | null): void;
  clearPositionResults(): void;
  clearAnalysisResults(): void;
  /** Keeps a position's results (either part) for a later return to it. */
  rememberPositionResults(fen: string, results: Partial<PositionResults>): void;
  /** Forgets every position's readiness and results (the account's analysis caches). */
  clearAnalysisCaches(): void;
}

export interface SyncActions {
  syncPlatformGames(platform: Platform, username: string): Promise<GameSyncResponse>;
}

export interface BoardActions {
  /** Shows the point (node, move index; −1 = the node's start). */
  navigateToMove(nodeId: number, moveIndex: number): void;
  /** Plays a move (SAN) at the shown point; an illegal move changes nothing. */
  playMove(san: string): void;
  deleteMoveFromHere(nodeId: number, moveIndex: number): void;
  /** Removes a variation; on the root node it clears every move. */
  deleteMoveVariation(nodeId: number): void;
  /** Makes a variation, with the variations it sits in, the main line; the board keeps its position. */
  promoteToMainLine(nodeId: number): void;
  flipBoard(): void;
  /** Moves the board to a stored position, keeping the current tree. */
  restoreBoardSnapshot(snapshot: BoardState): void;
}

export interface SessionActions {
  /** Imports the position as a game (unless `game_id` is given), then creates and opens a session; throws when the session or its thread cannot be created. */
  createManualSession(input: ManualSessionInput): Promise<void>;
  /** Opens a stored session at its last visited position with its latest thread. */
  resumeCoachingSession(session: CoachingSession): Promise<void>;
  /** Ends the open session locally. */
  clearSession(): void;
  loadConversationThreads(coachingSessionId: string): Promise<void>;
  /** A thread's transcript; answers refer to `contextFen` (none when absent). */
  loadThreadMessages(threadId: string, contextFen?: string | null): Promise<ChatMessage[]>;
  switchToThread(threadId: string, contextFen?: string | null): Promise<void>;
  startNewThread(): Promise<void>;
  deleteConversationThread(threadId: string, coachingSessionId: string): Promise<void>;
  /** Switches the session's public link on or off; throws and changes nothing on failure. */
  toggleSessionSharing(coachingSessionId: string): Promise<void>;
  setActiveTab(tab: WorkspaceTab): void;
}

export interface ConversationActions {
  addMessage(message: ChatMessage): void;
  removeMessage(id: string): void;
  setMessageFeedback(id: string, rating: 'up' | 'down' | null): void;
  bumpScrollToBottom(): void;
  /** Begins an answer about the position `fen` (default empty). */
  startStream(fen?: string): void;
  /** Buffers answer text; the store takes it at the next animation frame. */
  appendStreamChunk(text: string): void;
  setStreamStatus(text: string): void;
  setThinkingTools(flag: boolean): void;
  /** Ends an answer: appends it, grafts its sequences and resolves its position chips. */
  finalizeStream(threadId: string, assistantMessageId?: string, positionLibrary?: PositionLibrary, sequenceRegistry?: Record<string, unknown>): void;
  /** Ends an answer without one; with an error text, adds an error entry. */
  clearStream(errorText?: string): void;
  /** Grafts the answers' sequences onto the board's tree and anchors them there. */
  expandMoveTreeWithSequences(answers: readonly AnswerSequences[]): void;
  _resolveBoardPosEnrichments(library: PositionLibrary): void;
}

export type AppState = StoreFields & FoundationActions & GamesActions & SyncActions & BoardActions & AnalysisActions & SessionActions & ConversationActions & UpdateActions;

/** What each slice of actions is given by the store. */
export type StoreSet = StoreApi<AppState>['setState'];
export type StoreGet = StoreApi<AppState>['getState'];
export type StoreSubscribe = StoreApi<AppState>['subscribe'];
