// Coaching sessions and their conversation threads.
import { randomBytes } from 'node:crypto';
import type { CoachingSession, Color, ConversationThread, SessionStatus } from '../../../frontend/src/api/wire/index.js';
import type { Db } from '../db/database.js';
import { newId, nowIso } from './ids.js';

interface SessionRow {
  id: string;
  name: string | null;
  status: SessionStatus;
  root_fen: string;
  root_pgn: string | null;
  game_id: string | null;
  traversed_fens: string;
  board_orientation: Color | null;
  share_enabled: number;
  share_token: string | null;
  created_at: string;
  updated_at: string;
}

interface ThreadRow {
  id: string;
  context_fen: string | null;
  created_at: string;
  updated_at: string;
  first_user_message: string | null;
}

export function createSession(
  db: Db,
  userId: string,
  fields: { rootFen: string; rootPgn: string | null; name: string | null; gameId: string | null },
): CoachingSession {
  const id = newId();
  const now = nowIso();
  db.prepare(
    `INSERT INTO coaching_sessions (id, user_id, game_id, name, status, root_fen, root_pgn, created_at, updated_at)
     VALUES (?, ?, ?, ?, 'active', ?, ?, ?, ?)`,
  ).run(id, userId, fields.gameId, fields.name, fields.rootFen, fields.rootPgn, now, now);
  return getSession(db, userId, id)!;
}

export function getSession(db: Db, userId: string, id: string): CoachingSession | undefined {
  const row = db.prepare('SELECT * FROM coaching_sessions WHERE id = ? AND user_id = ?').get(id, userId) as SessionRow | undefined;
  if (!row) return undefined;
  const threads = db
    .prepare(
      `SELECT t.id, t.context_fen, t.created_at, t.updated_at,
         (SELECT m.content FROM chat_messages m WHERE m.thread_id = t.id AND m.role = 'user'
          ORDER BY m.created_at, m.rowid LIMIT 1) AS first_user_message
       FROM conversation_threads t WHERE t.session_id = ? ORDER BY t.created_at, t.rowid`,
    )
    .all(id) as ThreadRow[];
  return {
    id: row.id,
    name: row.name,
    status: row.status,
    root_fen: row.root_fen,
    root_pgn: row.root_pgn,
    game_id: row.game_id,
    traversed_fens: JSON.parse(row.traversed_fens) as string[],
    board_orientation: row.board_orientation,
    conversation_threads: threads.map(toThread),
    share_enabled: row.share_enabled === 1,
    share_token: row.share_token,
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
}

/** A thread's title comes from its first user message, the only one carried here. */
function toThread(row: ThreadRow): ConversationThread {
  return {
    id: row.id,
    context_fen: row.context_fen,
    created_at: row.created_at,
    updated_at: row.updated_at,
    messages: row.first_user_message === null ? [] : [{ role: 'user', content: row.first_user_message }],
  };
}

/** Applies the given changes (none just marks the session as touched); false when not found. */
export function updateSession(db: Db, userId: string, id: string, changes: { status?: SessionStatus; board_orientation?: Color }): boolean {
  const result = db
    .prepare(
      `UPDATE coaching_sessions SET status = COALESCE(?, status), board_orientation = COALESCE(?, board_orientation), updated_at = ?
       WHERE id = ? AND user_id = ?`,
    )
    .run(changes.status ?? null, changes.board_orientation ?? null, nowIso(), id, userId);
  return result.changes === 1;
}

const MAX_TRAVERSED = 200;

/**
 * Notes a position the user looked at in a session (the last one is shown on resume).
 * Repeats of the latest position are not stored again; only the newest ones are kept.
 * False when the session is not the user's.
 */
export function recordTraversedFen(db: Db, userId: string, sessionId: string, fen: string): boolean {
  const row = db.prepare('SELECT traversed_fens FROM coaching_sessions WHERE id = ? AND user_id = ?').get(sessionId, userId) as
    | { traversed_fens: string }
    | undefined;
  if (!row) return false;
  const fens = JSON.parse(row.traversed_fens) as string[];
  if (fens.at(-1) === fen) return true;
  const kept = [...fens, fen].slice(-MAX_TRAVERSED);
  db.prepare('UPDATE coaching_sessions SET traversed_fens = ?, updated_at = ? WHERE id = ?').run(JSON.stringify(kept), nowIso(), sessionId);
  return true;
}

/** Switches the public link on (with a fresh random token) or off (the old token dies). */
export function toggleShare(db: Db, userId: string, id: string): { share_token: string | null; share_enabled: boolean } | undefined {
  const row = db.prepare('SELECT share_enabled FROM coaching_sessions WHERE id = ? AND user_id = ?').get(id, userId) as
    | { share_enabled: number }
    | undefined;
  if (!row) return undefined;
  const token = row.share_enabled ? null : randomBytes(24).toString('base64url');
  db.prepare('UPDATE coaching_sessions SET share_enabled = ?, share_token = ?, updated_at = ? WHERE id = ?').run(
    token ? 1 : 0,
    token,
    nowIso(),
    id,
  );
  return { share_token: token, share_enabled: token !== null };
}

export function createThread(db: Db, userId: string, sessionId: string): string | undefined {
  const session = db.prepare('SELECT id FROM coaching_sessions WHERE id = ? AND user_id = ?').get(sessionId, userId);
  if (!session) return undefined;
  const id = newId();
  const now = nowIso();
  db.prepare('INSERT INTO conversation_threads (id, session_id, user_id, context_fen, created_at, updated_at) VALUES (?, ?, ?, NULL, ?, ?)').run(
    id,
    sessionId,
    userId,
    now,
    now,
  );
  return id;
}
