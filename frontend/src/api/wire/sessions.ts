// Coaching-session records exchanged with the coaching service (snake_case as on the wire).
import type { Color } from './games.js';

export type SessionStatus = 'active' | 'archived';

/** Just enough of a stored message to title a thread. */
export interface ThreadMessagePreview {
  role: 'user' | 'assistant';
  content: string;
}

export interface ConversationThread {
  id: string;
  context_fen: string | null;
  created_at: string;
  updated_at: string;
  messages: ThreadMessagePreview[];
}

export interface CoachingSession {
  id: string;
  name: string | null;
  status: SessionStatus;
  root_fen: string;
  root_pgn: string | null;
  game_id: string | null;
  traversed_fens: string[];
  board_orientation: Color | null;
  /** Oldest first. */
  conversation_threads: ConversationThread[];
  share_enabled: boolean;
  share_token: string | null;
  created_at: string;
  updated_at: string;
}

export interface CoachingSessionCreate {
  root_fen: string;
  root_pgn?: string | null;
  name?: string | null;
  game_id?: string | null;
}

export interface CoachingSessionUpdate {
  status?: SessionStatus;
  board_orientation?: Color;
}

export interface ConversationCreated {
  conversation_id: string;
}

export interface ShareToggleResponse {
  share_token: string | null;
  share_enabled: boolean;
}

export type SessionValidateRequest = { pgn: string } | { fen: string };

export interface SessionValidateResponse {
  valid: boolean;
  error?: string | null;
  root_fen: string | null;
  suggested_name?: string | null;
}
