// Final positions for the card thumbnails, fetched once per game for the whole run.
import { getGamePgn } from '../api/endpoints';
import type { Game } from '../api/wire';
import { START_FEN } from '../chess';
import { finalPositionReader } from './finalPositionReader';

const resolved = new Map<string, string>();
const inFlight = new Map<string, Promise<string>>();

// Replaying a game costs a few milliseconds: done in the page's thread for each card scrolled
// into view, it made the frames it fell in late.
const finalPositions = finalPositionReader();

export const cachedThumbnailFen = (gameId: string): string | undefined => resolved.get(gameId);

async function fetchFinalFen(game: Game): Promise<string> {
  // A game added by hand (a position alone among them) is stored under its own id.
  const [platformId, type] = game.source === 'import' ? [game.id, null] : [game.external_game_id, game.external_game_type];
  if (!platformId) return START_FEN;
  try {
    const { pgn } = await getGamePgn(game.source, platformId, type);
    return await finalPositions.read(pgn);
  } catch {
    // Not retried this run: the card shows the initial position.
    return START_FEN;
  }
}

/** The game's final position: cached, shared with a request already running, or fetched. */
export function loadThumbnailFen(game: Game): Promise<string> {
  const cached = resolved.get(game.id);
  if (cached !== undefined) return Promise.resolve(cached);
  const running = inFlight.get(game.id);
  if (running) return running;
  const request = fetchFinalFen(game).then((fen) => {
    resolved.set(game.id, fen);
    inFlight.delete(game.id);
    return fen;
  });
  inFlight.set(game.id, request);
  return request;
}
