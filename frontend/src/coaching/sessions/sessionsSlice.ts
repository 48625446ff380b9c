import {
  createCoachingSession,
  createConversation,
  deleteThread,
  getCoachingSession,
  getThreadMessages,
  importGame,
  toggleSessionShare,
  updateCoachingSession,
} from '../../api/endpoints';
import type { CoachingSession, Game } from '../../api/wire';
import { EARLY_ANSWER_WAIT_MS, positionNeedsAsking, settledWithin, startPositionEarly } from '../../analysis/earlyStart';
import {
  ACTIVE_COACHING_SESSION_KEY,
  ACTIVE_THREAD_KEY,
  removeLocalKey,
  writeLocalKey,
} from '../../store/localKeys';
import type { AppState, BoardState, ChatMessage, Orientation, SessionActions, StoreFields, StoreGet, StoreSet } from '../../store/types';
import { minimalPgn, orientationFromPgn } from './pgnHeaders';
import { transcriptOf } from './threadMessages';

/** The transcript and the answer being streamed, emptied. */
const EMPTY_CONVERSATION = {
  messages: [],
  streamingContent: '',
  streamingStatus: '',
  streamingFen: '',
  isStreaming: false,
  isThinkingTools: false,
} satisfies Partial<StoreFields>;

/** The analysis of the previous position and game, forgotten (the per-position cache is reset apart). */
const FRESH_ANALYSIS = {
  stockfishResult: null,
  positionFeatures: null,
  gameSummary: null,
  gameAnalysisResult: null,
  gameAnalysisReadiness: 'idle',
  readiness: 'pending',
} satisfies Partial<StoreFields>;

/**
 * A session's board at its start: its game text (or the position alone) with the cursor at the
 * root. The board and the first analysis come first; the move tree follows in the background.
 */
function sessionBoard(get: StoreGet, fen: string, pgn: string, orientation: Orientation): BoardState {
  return get().deferMoveTree({ fen, pgn, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation });
}

/** The list with `session` first and no other entry of its id. */
const withSessionFirst = (sessions: CoachingSession[], session: CoachingSession) => [
  session,
  ...sessions.filter((entry) => entry.id !== session.id),
];

export function sessionActions(set: StoreSet, get: StoreGet): SessionActions {
  // Streamed text still waiting for its frame belongs to the transcript being left.
  const dropPendingAnswer = () => get().clearStream();

  /** Remembers the thread and makes it active with an empty transcript (null: no active thread). */
  const openThread = (threadId: string | null, messages: ChatMessage[] = []) => {
    if (threadId) writeLocalKey(ACTIVE_THREAD_KEY, threadId);
    else removeLocalKey(ACTIVE_THREAD_KEY);
    dropPendingAnswer();
    set({ sessionId: threadId, ...EMPTY_CONVERSATION, messages });
  };

  return {
    async createManualSession({ fen, pgn, name, game_id, player_color }) {
      const sessionPgn = pgn || minimalPgn(fen);
      let gameId = game_id ?? null;
      let imported: Game | null = null;
      if (!gameId) {
        try {
          imported = await importGame(pgn ? { pgn } : { fen });
          gameId = imported.id;
        } catch {
          // The session works without a game; it only misses the library entry.
        }
      }
      const session = await createCoachingSession({ root_fen: fen, root_pgn: sessionPgn, name, game_id: gameId });
      const threadId = await createConversation(session.id);
      const fromNames = orientationFromPgn(sessionPgn, get().userAccounts);
      const orientation = player_color ?? fromNames;
      // A side the game's names do not tell is kept with the session, so it is seen from that side when resumed.
      if (orientation !== fromNames) updateCoachingSession(session.id, { board_orientation: orientation }).catch(() => undefined);

      writeLocalKey(ACTIVE_COACHING_SESSION_KEY, session.id);
      writeLocalKey(ACTIVE_THREAD_KEY, threadId);
      await settledWithin(startPositionEarly(session.id, fen, sessionPgn), EARLY_ANSWER_WAIT_MS);
      dropPendingAnswer();
      set((state) => ({
        boardState: sessionBoard(get, fen, sessionPgn, orientation),
        ...EMPTY_CONVERSATION,
        ...FRESH_ANALYSIS,
        fenReadinessCache: {},
        coachingSessionId: session.id,
        sessionId: threadId,
        conversationThreads: [],
        activeTab: 'coach',
        coachingSessions: withSessionFirst(state.coachingSessions, session),
      }));
      if (imported && get().games.length > 0) {
        get().addGameToList({ ...imported, has_session: true, session_id: session.id });
      }
    },

    async resumeCoachingSession(session) {
      const sessionPgn = session.root_pgn || minimalPgn(session.root_fen);
      const shownFen = session.traversed_fens?.at(-1) || session.root_fen;
      const orientation = session.board_orientation || orientationFromPgn(sessionPgn, get().userAccounts);
      const threads = session.conversation_threads ?? [];
      const thread = threads.at(-1) ?? null;
      const token = get().token;
      // The position shown is asked for first; the transcript is read meanwhile.
      const early = positionNeedsAsking(get(), shownFen) ? startPositionEarly(session.id, shownFen, sessionPgn) : null;

      let threadId: string | null = null;
      let messages: AppState['messages'] = [];
      if (thread) {
        try {
          const stored = await getThreadMessages(thread.id);
          messages = transcriptOf(stored, {
            answerFen: (message) => message.context_fen || thread.context_fen || session.root_fen,
            orientation,
          });
          threadId = thread.id;
        } catch {
          // Opened without a thread: "+ New" starts one.
        }
      }
      // Signed out while the transcript was loading: the session is no longer anyone's to open.
      if (get().token !== token) return;

      writeLocalKey(ACTIVE_COACHING_SESSION_KEY, session.id);
      if (threadId) writeLocalKey(ACTIVE_THREAD_KEY, threadId);
      if (early) {
        await settledWithin(early, EARLY_ANSWER_WAIT_MS);
        if (get().token !== token) return;
      }
      dropPendingAnswer();
      set((state) => ({
        boardState: sessionBoard(get, shownFen, sessionPgn, orientation),
        coachingSessionId: session.id,
        sessionId: threadId,
        ...EMPTY_CONVERSATION,
        ...FRESH_ANALYSIS,
        messages,
        activeTab: 'coach',
        conversationThreads: threads,
        coachingSessions: withSessionFirst(state.coachingSessions, session),
      }));
      // Reactivated once the session is in the list, so the service's copy replaces the one opened.
      void updateCoachingSession(session.id, session.status === 'archived' ? { status: 'active' } : {})
        .then((updated) => set((state) => ({ coachingSessions: withSessionFirst(state.coachingSessions, updated) })))
        .catch(() => undefined);

      const answers = messages
        .filter((message) => message.role === 'assistant' && (message.enrichments?.length ?? 0) > 0)
        .map((message) => ({ contextFen: message.contextFen ?? session.root_fen, enrichments: message.enrichments! }));
      if (answers.length > 0) get().expandMoveTreeWithSequences(answers);
    },

    clearSession() {
      removeLocalKey(ACTIVE_COACHING_SESSION_KEY);
      removeLocalKey(ACTIVE_THREAD_KEY);
      dropPendingAnswer();
      set({
        boardState: null,
        sessionId: null,
        coachingSessionId: null,
        ...EMPTY_CONVERSATION,
        ...FRESH_ANALYSIS,
        fenReadinessCache: {},
        conversationThreads: [],
        isLoadingThreads: false,
      });
    },

    async loadConversationThreads(coachingSessionId) {
      set({ isLoadingThreads: true });
      try {
        const session = await getCoachingSession(coachingSessionId);
        // A reply for a session closed meanwhile must not fill the new one's list.
        if (get().coachingSessionId === coachingSessionId) set({ conversationThreads: session.conversation_threads ?? [] });
      } catch {
        // The list stays as it was.
      } finally {
        set({ isLoadingThreads: false });
      }
    },

    async loadThreadMessages(threadId, contextFen) {
      const stored = await getThreadMessages(threadId);
      return transcriptOf(stored, {
        answerFen: () => contextFen ?? '',
        orientation: 'white',
      });
    },

    async switchToThread(threadId, contextFen) {
      const coachingSessionId = get().coachingSessionId;
      const messages = await get().loadThreadMessages(threadId, contextFen);
      // The user may have left the session while the transcript was loading: its thread is not the one shown now.
      if (get().coachingSessionId !== coachingSessionId) return;
      openThread(threadId, messages);
    },

    async startNewThread() {
      const coachingSessionId = get().coachingSessionId;
      if (!coachingSessionId) return;
      openThread(null);
      const threadId = await createConversation(coachingSessionId);
      // The user may have left the session while the thread was being created.
      if (get().coachingSessionId !== coachingSessionId) return;
      writeLocalKey(ACTIVE_THREAD_KEY, threadId);
      set({ sessionId: threadId });
      await get().loadConversationThreads(coachingSessionId);
    },

    async deleteConversationThread(threadId, coachingSessionId) {
      await deleteThread(threadId);
      if (get().sessionId === threadId) openThread(null);
      set((state) => ({ conversationThreads: state.conversationThreads.filter((thread) => thread.id !== threadId) }));
      if (get().conversationThreads.length === 0 && get().coachingSessionId === coachingSessionId) {
        // The deletion itself succeeded; a session left without a thread offers "+ New".
        await get().startNewThread().catch(() => undefined);
      }
    },

    async toggleSessionSharing(coachingSessionId) {
      const { share_token, share_enabled } = await toggleSessionShare(coachingSessionId);
      set((state) => ({
        coachingSessions: state.coachingSessions.map((session) =>
          session.id === coachingSessionId ? { ...session, share_token, share_enabled } : session,
        ),
      }));
    },

    setActiveTab: (activeTab) => set({ activeTab }),
  };
}
