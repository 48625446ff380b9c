// Bringing an account's latest games from its site into the user's library, each game once.
import type { GameSyncResponse, Platform } from '../../../frontend/src/api/wire/index.js';
import type { Db } from '../db/database.js';
import { saveGame } from '../data/games.js';
import { ownUsernames } from '../data/users.js';
import type { SiteClient } from '../sites.js';

export async function syncAccount(
  db: Db, sites: SiteClient, userId: string, platform: Platform, username: string, limit: number,
): Promise<GameSyncResponse> {
  const games = await sites.recentGames(platform, username, limit);
  const name = username.toLowerCase();
  const own = ownUsernames(db, userId).some((n) => n.toLowerCase() === name);
  const known = db.prepare('SELECT 1 FROM games WHERE user_id = ? AND source = ? AND external_game_id = ?');
  // A game first brought in while the account was followed (or not linked) becomes the
  // user's once the account is linked as their own.
  const claim = db.prepare(`UPDATE games SET is_self = 1, player_color = ?
    WHERE user_id = ? AND source = ? AND external_game_id = ? AND is_self = 0`);
  let imported = 0;
  db.transaction(() => {
    for (const game of games) {
      const color = game.white?.toLowerCase() === name ? 'white' : game.black?.toLowerCase() === name ? 'black' : null;
      if (known.get(userId, game.source, game.externalGameId)) {
        if (own && color !== null) claim.run(color, userId, game.source, game.externalGameId);
        continue;
      }
      saveGame(db, { ...game, userId, isSelf: own && color !== null, playerColor: color, account: { platform, username } });
      imported++;
    }
  })();
  return { platform, username, fetched: games.length, imported, skipped_duplicates: games.length - imported };
}
