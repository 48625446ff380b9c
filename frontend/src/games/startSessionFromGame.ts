import { getCoachingSession, getGamePgn } from '../api/endpoints';
import type { Game } from '../api/wire';
import { START_FEN, rootFenFromPgn } from '../chess';
import type { StoreGet, StoreSet } from '../store/types';
import { sessionNameOf } from './gameValues';

/**
 * The game's stored PGN: a site game by its site id, a game added by hand by its own id (so a game
 * imported elsewhere opens on its moves, not on an empty board). Null when there is none or the
 * fetch fails.
 */
async function storedPgn(game: Game): Promise<string | null> {
  const [platformId, type] =
    game.source === 'import' ? [game.id, null] : [game.external_game_id, game.external_game_type];
  if (!platformId) return null;
  try {
    return (await getGamePgn(game.source, platformId, type)).pgn;
  } catch {
    // The session then starts from the initial position without moves.
    return null;
  }
}

/** Resumes the game's coaching session, or opens a new one on its moves and marks the list entry. */
export async function startSessionFromGame(set: StoreSet, get: StoreGet, game: Game): Promise<void> {
  if (game.has_session && game.session_id) {
    await get().resumeCoachingSession(await getCoachingSession(game.session_id));
    return;
  }
  const pgn = await storedPgn(game);
  await get().createManualSession({
    fen: pgn ? rootFenFromPgn(pgn) : START_FEN,
    pgn,
    name: sessionNameOf(game),
    game_id: game.id,
    ...(game.player_color ? { player_color: game.player_color } : {}),
  });
  const sessionId = get().coachingSessionId;
  if (!sessionId) return;
  set((state) => ({
    games: state.games.map((entry) => (entry.id === game.id ? { ...entry, has_session: true, session_id: sessionId } : entry)),
  }));
}
