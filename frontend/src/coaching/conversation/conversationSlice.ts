import { rootFenFromPgn } from '../../chess';
import { ACTIVE_THREAD_KEY, writeLocalKey } from '../../store/localKeys';
import type { ChatMessage, ConversationActions, StoreGet, StoreSet } from '../../store/types';
import {
  anchorMessages,
  graftSequences,
  parseAnswerTags,
  registrySequences,
  resolveBoardPositions,
  type AnswerSequences,
  type Enrichment,
  type TagRegistry,
} from '../tags';

// Streamed text waits here until the next animation frame, so however fast chunks
// arrive the transcript redraws at most once per frame. One buffer per page: only
// one answer streams at a time.
let chunkBuffer = '';
let frameScheduled = false;

// Counts the answers started and ended. An answer ended by someone else (the session or thread
// it was asked in left, the account signed out) sees a newer count and stops taking its events.
let answerCount = 0;

/** Identifies the answer being shown; it changes whenever an answer starts, ends or is dropped. */
export const currentAnswer = () => answerCount;

/**
 * The most streamed text one frame adds. Text that piled up while the page was busy is drawn
 * over the next frames instead of in one long task; a steady stream stays well below it.
 */
export const STREAM_SLICE_CHARS = 1000;

/** The buffer's first slice for this frame, never splitting a surrogate pair. */
function takeSlice(): string {
  let end = Math.min(chunkBuffer.length, STREAM_SLICE_CHARS);
  const last = chunkBuffer.charCodeAt(end - 1);
  if (end < chunkBuffer.length && last >= 0xd800 && last <= 0xdbff) end++;
  const taken = chunkBuffer.slice(0, end);
  chunkBuffer = chunkBuffer.slice(end);
  return taken;
}

function takeBuffer(): string {
  const taken = chunkBuffer;
  chunkBuffer = '';
  frameScheduled = false;
  return taken;
}

const now = () => new Date().toISOString();

export function conversationActions(set: StoreSet, get: StoreGet): ConversationActions {
  return {
    addMessage: (message) => set({ messages: [...get().messages, message] }),
    removeMessage: (id) => set({ messages: get().messages.filter((message) => message.id !== id) }),
    setMessageFeedback: (id, rating) =>
      set({ messages: get().messages.map((message) => (message.id === id ? { ...message, feedback: rating } : message)) }),
    bumpScrollToBottom: () => set({ scrollToBottomSignal: get().scrollToBottomSignal + 1 }),

    startStream(fen = '') {
      answerCount++;
      takeBuffer();
      set({ isStreaming: true, isThinkingTools: false, streamingContent: '', streamingStatus: '', streamingFen: fen });
    },

    appendStreamChunk(text) {
      chunkBuffer += text;
      if (frameScheduled) return;
      frameScheduled = true;
      const drawSlice = () => {
        if (!frameScheduled) return; // the answer ended or was dropped meanwhile
        const taken = takeSlice();
        if (chunkBuffer) requestAnimationFrame(drawSlice);
        else frameScheduled = false;
        if (!taken) return;
        set({ streamingContent: get().streamingContent + taken, streamingStatus: '', isStreaming: true, isThinkingTools: false });
      };
      requestAnimationFrame(drawSlice);
    },

    setStreamStatus(text) {
      if (get().streamingContent === '') set({ streamingStatus: text, isStreaming: true });
    },

    setThinkingTools: (flag) => set({ isThinkingTools: flag }),

    finalizeStream(threadId, assistantMessageId, positionLibrary, sequenceRegistry) {
      const { streamingContent, streamingFen } = get();
      answerCount++;
      const fullText = streamingContent + takeBuffer();
      const registry = sequenceRegistry ? (sequenceRegistry as TagRegistry) : undefined;
      const { text, enrichments } = parseAnswerTags(fullText, streamingFen, registry);
      const messages = text
        ? [...get().messages, answerMessage(assistantMessageId, text, enrichments, streamingFen)]
        : get().messages;
      writeLocalKey(ACTIVE_THREAD_KEY, threadId);
      set({
        messages,
        streamingContent: '',
        streamingStatus: '',
        isStreaming: false,
        isThinkingTools: false,
        sessionId: threadId,
        readiness: 'full_done',
      });
      const sequences = sequenceRegistry ? registrySequences(sequenceRegistry) : enrichments;
      if (sequences.length > 0) get().expandMoveTreeWithSequences([{ contextFen: streamingFen, enrichments: sequences }]);
      if (positionLibrary) get()._resolveBoardPosEnrichments(positionLibrary);
    },

    clearStream(errorText) {
      answerCount++;
      takeBuffer();
      const messages = errorText
        ? [...get().messages, { id: crypto.randomUUID(), role: 'error' as const, content: errorText, created_at: now() }]
        : get().messages;
      set({ messages, streamingContent: '', streamingStatus: '', streamingFen: '', isStreaming: false, isThinkingTools: false });
    },

    expandMoveTreeWithSequences(answers: readonly AnswerSequences[]) {
      get().settleMoveTree();
      const board = get().boardState;
      if (!board?.moveTree) return;
      const { tree, anchors } = graftSequences(board.moveTree, rootFenFromPgn(board.pgn), answers);
      const messages = anchors.size > 0 ? anchorMessages(get().messages, anchors) : get().messages;
      set({
        messages,
        ...(tree !== board.moveTree ? { boardState: { ...board, moveTree: tree } } : {}),
      });
    },

    _resolveBoardPosEnrichments: (library) => set({ messages: resolveBoardPositions(get().messages, library) }),
  };
}

function answerMessage(id: string | undefined, content: string, enrichments: Enrichment[], contextFen: string): ChatMessage {
  return {
    id: id || crypto.randomUUID(),
    role: 'assistant',
    content,
    enrichments,
    ...(contextFen ? { contextFen } : {}),
    created_at: now(),
    feedback: null,
  };
}
