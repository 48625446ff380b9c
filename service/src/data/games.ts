// Games of each user, with the fields of the game record computed from what is stored.
import { createHash } from 'node:crypto';
import type { Color, Game, GameOwnership, GameSource, Platform } from '../../../frontend/src/api/wire/index.js';
import type { Db } from '../db/database.js';
import { newId, nowIso } from './ids.js';

export interface NewGame {
  userId: string;
  source: GameSource;
  externalGameId?: string | null;
  externalGameType?: string | null;
  white?: string | null;
  black?: string | null;
  result?: string | null;
  playedAt?: string | null;
  timeControl?: string | null;
  pgn: string;
  /** The user played this game. */
  isSelf: boolean;
  playerColor?: Color | null;
  /** The linked site account the game came through, for synchronised games. */
  account?: { platform: Platform; username: string } | null;
}

export interface GameFilters {
  source?: string;
  analyzed?: boolean;
  ownership?: GameOwnership;
}

interface GameRow {
  id: string;
  source: GameSource;
  external_game_id: string | null;
  external_game_type: Game['external_game_type'];
  white_player: string | null;
  black_player: string | null;
  player_color: Color | null;
  is_self: number;
  account_linked: number;
  result: string | null;
  played_at: string | null;
  time_control: string | null;
  session_id: string | null;
}

const linkedAccount = (followed: string) => `EXISTS (SELECT 1 FROM linked_accounts a WHERE a.user_id = g.user_id
  AND a.platform = g.account_platform AND a.username = g.account_username COLLATE NOCASE ${followed})`;

const SESSION_OF_GAME = `(SELECT s.id FROM coaching_sessions s WHERE s.user_id = g.user_id AND s.game_id = g.id
  ORDER BY s.created_at DESC, s.rowid DESC LIMIT 1)`;

const SELECT_GAME = `SELECT g.id, g.source, g.external_game_id, g.external_game_type, g.white_player, g.black_player,
  g.player_color, g.is_self, g.result, g.played_at, g.time_control,
  CASE WHEN g.account_username IS NULL THEN 1 ELSE ${linkedAccount('')} END AS account_linked,
  ${SESSION_OF_GAME} AS session_id
  FROM games g`;

// Fixed SQL fragments; only their parameters come from the request.
const OWNERSHIP_SQL: Record<GameOwnership, string> = {
  mine: `((g.account_username IS NULL AND g.is_self = 1) OR ${linkedAccount('AND a.followed = 0')})`,
  subscribed: linkedAccount('AND a.followed = 1'),
};

function toRecord(row: GameRow): Game {
  return {
    id: row.id,
    source: row.source,
    external_game_id: row.external_game_id,
    external_game_type: row.external_game_type,
    white_player: row.white_player,
    black_player: row.black_player,
    player_color: row.player_color,
    is_player: row.is_self === 1,
    account_linked: row.account_linked === 1,
    result: row.result,
    played_at: row.played_at,
    time_control: row.time_control,
    has_session: row.session_id !== null,
    session_id: row.session_id,
  };
}

export function getGame(db: Db, userId: string, gameId: string): Game | undefined {
  const row = db.prepare(`${SELECT_GAME} WHERE g.user_id = ? AND g.id = ?`).get(userId, gameId) as GameRow | undefined;
  return row && toRecord(row);
}

/** Newest first: by when the game was played, else when it was added. */
export function listGames(db: Db, userId: string, filters: GameFilters, page: { limit: number; offset: number }): Game[] {
  const where = ['g.user_id = ?'];
  const params: unknown[] = [userId];
  if (filters.source) {
    where.push('g.source = ?');
    params.push(filters.source);
  }
  if (filters.analyzed !== undefined) where.push(`${SESSION_OF_GAME} IS ${filters.analyzed ? 'NOT ' : ''}NULL`);
  if (filters.ownership) where.push(OWNERSHIP_SQL[filters.ownership]);
  const sql = `${SELECT_GAME} WHERE ${where.join(' AND ')} ORDER BY g.sort_time DESC, g.rowid DESC LIMIT ? OFFSET ?`;
  return (db.prepare(sql).all(...params, page.limit, page.offset) as GameRow[]).map(toRecord);
}

/** A site game by its site id; a game added by hand (source "import") by its own id. */
export function findStoredPgn(db: Db, userId: string, source: string, gameId: string): string | undefined {
  const column = source === 'import' ? 'id' : 'external_game_id';
  const row = db
    .prepare(`SELECT pgn FROM games WHERE user_id = ? AND source = ? AND ${column} = ?`)
    .get(userId, source, gameId) as { pgn: string } | undefined;
  return row?.pgn;
}

export const pgnHash = (pgn: string) => createHash('sha256').update(pgn.trim().replace(/\r\n?/g, '\n')).digest('hex');

/**
 * Stores a game once per user: a site game by its site id, a game added by hand by its
 * text. Storing it again refreshes the facts and never takes back "the user played it".
 */
export function saveGame(db: Db, game: NewGame): Game {
  const now = nowIso();
  const values = {
    id: newId(),
    user_id: game.userId,
    source: game.source,
    external_game_id: game.externalGameId ?? null,
    external_game_type: game.externalGameType ?? null,
    white_player: game.white ?? null,
    black_player: game.black ?? null,
    result: game.result ?? null,
    played_at: game.playedAt ?? null,
    time_control: game.timeControl ?? null,
    pgn: game.pgn,
    pgn_hash: pgnHash(game.pgn),
    is_self: game.isSelf ? 1 : 0,
    player_color: game.playerColor ?? null,
    account_platform: game.account?.platform ?? null,
    account_username: game.account?.username ?? null,
    created_at: now,
    sort_time: game.playedAt ?? now,
  };
  const conflictTarget =
    values.external_game_id === null ? '(user_id, pgn_hash) WHERE external_game_id IS NULL' : '(user_id, source, external_game_id) WHERE external_game_id IS NOT NULL';
  const row = db
    .prepare(
      `INSERT INTO games (id, user_id, source, external_game_id, external_game_type, white_player, black_player, result,
         played_at, time_control, pgn, pgn_hash, is_self, player_color, account_platform, account_username, created_at, sort_time)
       VALUES (@id, @user_id, @source, @external_game_id, @external_game_type, @white_player, @black_player, @result,
         @played_at, @time_control, @pgn, @pgn_hash, @is_self, @player_color, @account_platform, @account_username, @created_at, @sort_time)
       ON CONFLICT ${conflictTarget} DO UPDATE SET
         is_self = MAX(is_self, excluded.is_self),
         player_color = COALESCE(excluded.player_color, player_color),
         account_platform = COALESCE(excluded.account_platform, account_platform),
         account_username = COALESCE(excluded.account_username, account_username),
         external_game_type = COALESCE(excluded.external_game_type, external_game_type),
         result = COALESCE(excluded.result, result),
         pgn = excluded.pgn,
         pgn_hash = excluded.pgn_hash
       RETURNING id`,
    )
    .get(values) as { id: string };
  return getGame(db, game.userId, row.id)!;
}
