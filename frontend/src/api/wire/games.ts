// Game records exchanged with the coaching service (snake_case as on the wire).
import type { Platform } from './accounts.js';

export type GameSource = Platform | 'chessgames' | 'live' | 'import';
export type Color = 'white' | 'black';

export interface Game {
  id: string;
  source: GameSource;
  external_game_id?: string | null;
  external_game_type?: 'live' | 'daily' | 'master' | null;
  white_player?: string | null;
  black_player?: string | null;
  player_color?: Color | null;
  is_player: boolean;
  account_linked: boolean;
  result?: string | null;
  played_at?: string | null;
  time_control?: string | null;
  has_session: boolean;
  session_id?: string | null;
}

export type GameOwnership = 'mine' | 'subscribed';

/** GET /games query (values travel as text). */
export interface GameListQuery {
  limit?: number;
  offset?: number;
  source?: GameSource;
  analyzed?: 'true' | 'false';
  ownership?: GameOwnership;
}

/** POST /games/import: exactly one of the four forms. */
export type GameImportRequest =
  | { url: string; is_self?: boolean }
  | { pgn: string; is_self?: boolean; player_color?: Color }
  | { fen: string };

/** GET /games/pgn query. */
export interface GamePgnQuery {
  platform: GameSource;
  game_id: string;
  game_type?: string;
}

export interface GamePgnResponse {
  pgn: string;
}
