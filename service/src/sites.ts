// What the service needs from the chess sites. The site-backed implementation is
// supplied to `createApp`; without one, usernames are checked by shape only and
// game addresses cannot be imported.
import type { Platform } from '../../frontend/src/api/wire/index.js';
import type { NewGame } from './data/games.js';

export type SiteGame = Omit<NewGame, 'userId' | 'isSelf' | 'playerColor' | 'account'>;

export interface SiteClient {
  /** The name as the site records it; throws HttpError when the site does not know it. */
  canonicalUsername(platform: Platform, username: string): Promise<string>;
  /** The game at a Lichess, Chess.com or Chessgames.com address; throws HttpError when it cannot. */
  fetchGameByUrl(url: string): Promise<SiteGame>;
  /** The account's latest games, newest first, at most `limit`; throws HttpError when it cannot. */
  recentGames(platform: Platform, username: string, limit: number): Promise<SiteGame[]>;
}
