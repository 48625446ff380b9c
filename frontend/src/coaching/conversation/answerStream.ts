import type { ChatMessageRequest } from '../../api/wire/analysis';
import { useAppStore, type BoardState } from '../../store';
import { postJobStream, type Unsubscribe } from '../../streams';
import { unwrapErrorDetail } from '../tags';
import { currentAnswer } from './conversationSlice';
import { boardForQuestion } from './questionPosition';

/** Silence after which an answer is given up, so a stalled stream cannot block the conversation. */
export const ANSWER_TIMEOUT_MS = 120_000;
export const ANSWER_TIMEOUT_TEXT = 'The coach did not answer in time.';
export const NO_THREAD_TEXT = 'Could not start conversation — is the backend running?';

const store = () => useAppStore.getState();
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function requestBody(threadId: string, question: string, board: BoardState | null): ChatMessageRequest {
  return {
    session_id: threadId,
    message: question.trim(),
    ...(board ? { fen: board.fen } : {}),
    move_tree: (board?.moveTree as unknown[] | null | undefined) ?? null,
    active_node_id: board?.activeNodeId ?? 0,
    active_move_index: board?.activeMoveIndex ?? 0,
  };
}

interface StreamEvent {
  type?: unknown;
  content?: unknown;
  message?: unknown;
  session_id?: unknown;
  assistant_message_id?: unknown;
  position_library?: unknown;
  sequence_registry?: unknown;
}

const record = <T,>(value: unknown): T | undefined =>
  value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as T) : undefined;

/**
 * Streams one answer into the store. The subscription is released on `done`, on
 * `error`, and when no event has arrived for ANSWER_TIMEOUT_MS.
 */
async function streamAnswer(threadId: string, body: ChatMessageRequest, ignoreStatus: boolean): Promise<void> {
  let unsubscribe: Unsubscribe | null = null;
  let ended = false;
  let watchdog: ReturnType<typeof setTimeout> | undefined;
  // The answer belongs to the conversation it was asked in. Once that is left (another session
  // or thread opened, the thread deleted, the account signed out) its rest would land in the
  // transcript and thread of another game or account: it is dropped instead.
  const answer = currentAnswer();
  const left = () => currentAnswer() !== answer;

  const end = () => {
    ended = true;
    clearTimeout(watchdog);
    unsubscribe?.();
  };
  const arm = () => {
    clearTimeout(watchdog);
    watchdog = setTimeout(() => {
      if (ended) return;
      end();
      if (!left()) store().clearStream(ANSWER_TIMEOUT_TEXT);
    }, ANSWER_TIMEOUT_MS);
  };

  const onEvent = (raw: unknown) => {
    const event = record<StreamEvent>(raw);
    if (ended || !event) return;
    if (left()) return end();
    arm();
    const text = typeof event.content === 'string' ? event.content : '';
    switch (event.type) {
      case 'chunk':
        store().appendStreamChunk(text);
        break;
      case 'status':
        if (!ignoreStatus) store().setStreamStatus(text);
        break;
      case 'thinking_start':
      case 'thinking_end':
        store().setThinkingTools(event.type === 'thinking_start');
        break;
      case 'done':
        end();
        try {
          store().finalizeStream(
            typeof event.session_id === 'string' && event.session_id ? event.session_id : threadId,
            typeof event.assistant_message_id === 'string' ? event.assistant_message_id : undefined,
            record(event.position_library),
            record(event.sequence_registry),
          );
        } catch (error) {
          // An answer that cannot be taken in must still end, or the question box stays locked.
          if (store().isStreaming) store().clearStream(errorText(error));
        }
        break;
      case 'error':
        end();
        store().clearStream(unwrapErrorDetail(String(event.message ?? 'The coach could not answer.')));
        break;
    }
  };

  arm();
  try {
    unsubscribe = await postJobStream('/chat/message', body, onEvent);
    if (ended) unsubscribe();
  } catch (error) {
    end();
    if (!left()) store().clearStream(errorText(error));
  }
}

/**
 * Asks the coach about the board, or about the position `fen` when the question was put into
 * the box from an answer or a panel about another position. Resolves false when the question
 * could not be sent at all (no active thread), so the caller can keep the text for the user.
 */
export async function sendQuestion(question: string, fen?: string | null): Promise<boolean> {
  const text = question.trim();
  const { sessionId } = store();
  if (!sessionId) {
    store().clearStream(NO_THREAD_TEXT);
    return false;
  }
  store().settleMoveTree();
  const asked = boardForQuestion(store().boardState, fen);
  store().addMessage({
    id: crypto.randomUUID(),
    role: 'user',
    content: text,
    created_at: new Date().toISOString(),
    ...(asked ? { positionBoard: asked } : {}),
  });
  store().bumpScrollToBottom();
  store().startStream(asked?.fen ?? '');
  await streamAnswer(sessionId, requestBody(sessionId, text, asked), false);
  return true;
}

/** "Try again" on an error entry: streams the nearest earlier question again, about the position it was asked about. */
export async function retryAnswer(errorId: string): Promise<void> {
  const { messages } = store();
  const at = messages.findIndex((message) => message.id === errorId);
  const question = messages.slice(0, Math.max(at, 0)).reverse().find((message) => message.role === 'user');
  if (at < 0 || !question) return;
  store().removeMessage(errorId);
  const { sessionId } = store();
  if (!sessionId) return;
  store().settleMoveTree();
  const asked = boardForQuestion(store().boardState, question.positionBoard?.fen);
  store().startStream(asked?.fen ?? '');
  await streamAnswer(sessionId, requestBody(sessionId, question.content, asked), true);
}
