// Stored conversation messages, always reached through a thread the user owns.
import type { FeedbackRating, MessageRole, SequenceRegistry, StoredChatMessage } from '../../../frontend/src/api/wire/index.js';
import type { Db } from '../db/database.js';
import { newId, nowIso } from './ids.js';

export interface ThreadRef {
  id: string;
  session_id: string;
  context_fen: string | null;
}

export function findThread(db: Db, userId: string, threadId: string): ThreadRef | undefined {
  return db.prepare('SELECT id, session_id, context_fen FROM conversation_threads WHERE id = ? AND user_id = ?').get(threadId, userId) as
    | ThreadRef
    | undefined;
}

interface MessageRow {
  id: string;
  role: MessageRole;
  content: string;
  context_fen: string | null;
  sequence_registry: string | null;
  feedback: FeedbackRating | null;
  created_at: string;
}

function toRecord(row: MessageRow): StoredChatMessage {
  const record: StoredChatMessage = {
    id: row.id,
    role: row.role,
    content: row.content,
    context_fen: row.context_fen,
    created_at: row.created_at,
    feedback: row.feedback,
  };
  if (row.role === 'assistant') record.sequence_registry = row.sequence_registry === null ? {} : (JSON.parse(row.sequence_registry) as SequenceRegistry);
  return record;
}

/** Oldest first. */
export function listMessages(db: Db, threadId: string): StoredChatMessage[] {
  const rows = db
    .prepare(
      `SELECT id, role, content, context_fen, sequence_registry, feedback, created_at FROM chat_messages
       WHERE thread_id = ? ORDER BY created_at, rowid`,
    )
    .all(threadId) as MessageRow[];
  return rows.map(toRecord);
}

/**
 * Appends a message to a thread the caller has already found for the user, and marks the
 * thread and its session as updated. The thread's position is set by its first message.
 */
/** The conversation a message was meant for no longer exists. */
export class ThreadGoneError extends Error {
  constructor() {
    super('This conversation was deleted, so the answer was not kept.');
  }
}

export function appendMessage(
  db: Db,
  thread: ThreadRef,
  message: { role: MessageRole; content: string; contextFen?: string | null; sequenceRegistry?: SequenceRegistry | null },
): StoredChatMessage {
  const id = newId();
  const now = nowIso();
  db.transaction(() => {
    // The thread may have been deleted while an answer to it was being written.
    if (!db.prepare('SELECT 1 FROM conversation_threads WHERE id = ?').get(thread.id)) throw new ThreadGoneError();
    db.prepare(
      'INSERT INTO chat_messages (id, thread_id, role, content, context_fen, sequence_registry, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    ).run(id, thread.id, message.role, message.content, message.contextFen ?? null, message.sequenceRegistry ? JSON.stringify(message.sequenceRegistry) : null, now);
    db.prepare('UPDATE conversation_threads SET updated_at = ?, context_fen = COALESCE(context_fen, ?) WHERE id = ?').run(
      now,
      message.contextFen ?? null,
      thread.id,
    );
    db.prepare('UPDATE coaching_sessions SET updated_at = ? WHERE id = ?').run(now, thread.session_id);
  })();
  return toRecord(db.prepare('SELECT * FROM chat_messages WHERE id = ?').get(id) as MessageRow);
}

export function deleteThread(db: Db, userId: string, threadId: string): boolean {
  return db.prepare('DELETE FROM conversation_threads WHERE id = ? AND user_id = ?').run(threadId, userId).changes === 1;
}

/** Sets (rating) or clears (null) the feedback on a message in one of the user's threads. */
export function setFeedback(db: Db, userId: string, messageId: string, rating: FeedbackRating | null, note: string | null): boolean {
  return (
    db
      .prepare(
        `UPDATE chat_messages SET feedback = ?, feedback_note = ?
         WHERE id = ? AND thread_id IN (SELECT id FROM conversation_threads WHERE user_id = ?)`,
      )
      .run(rating, note, messageId, userId).changes === 1
  );
}
