import type { StoredChatMessage } from '../../api/wire';
import { normaliseBoardState } from '../../store/board';
import type { ChatMessage, Orientation } from '../../store/types';
import { parseAnswerTags } from '../tags/answerTags';
import type { TagRegistry } from '../tags/types';

/** How a thread's stored messages become transcript entries. */
export interface TranscriptContext {
  /** The position an answer refers to, from the stored message. */
  answerFen(message: StoredChatMessage): string;
  /** Side at the bottom of a question's position snapshot. */
  orientation: Orientation;
}

/** The transcript entries of a thread's stored messages, in order. */
export function transcriptOf(stored: readonly StoredChatMessage[], context: TranscriptContext): ChatMessage[] {
  return stored.map((message): ChatMessage => {
    if (message.role === 'assistant') {
      const fen = context.answerFen(message);
      const registry = (message.sequence_registry ?? undefined) as TagRegistry | undefined;
      const { text, enrichments } = parseAnswerTags(message.content, fen, registry);
      return {
        id: message.id,
        role: 'assistant',
        content: text,
        enrichments,
        ...(fen ? { contextFen: fen } : {}),
        created_at: message.created_at,
        feedback: message.feedback ?? null,
      };
    }
    return {
      id: message.id,
      role: message.role,
      content: message.content,
      created_at: message.created_at,
      ...(message.context_fen
        ? {
            positionBoard: normaliseBoardState({
              fen: message.context_fen,
              moveTree: null,
              activeNodeId: 0,
              activeMoveIndex: 0,
              orientation: context.orientation,
            }),
          }
        : {}),
    };
  });
}
