// Stored conversation messages exchanged with the coaching service (snake_case as on the wire).

export type MessageRole = 'user' | 'assistant';
export type FeedbackRating = 'up' | 'down';

/** A line list of one suggested sequence, keyed by sequence id in `sequence_registry`. */
export type SequenceRegistry = Record<string, unknown>;

export interface StoredChatMessage {
  id: string;
  role: MessageRole;
  content: string;
  context_fen: string | null;
  /** Present on assistant messages. */
  sequence_registry?: SequenceRegistry | null;
  created_at: string;
  feedback: FeedbackRating | null;
}

export interface MessageFeedback {
  rating: FeedbackRating;
  /** At most FEEDBACK_NOTE_MAX_LENGTH characters once trimmed. */
  note?: string;
}

/** The longest feedback note the service keeps; a longer one is refused with the rating. */
export const FEEDBACK_NOTE_MAX_LENGTH = 2000;
