// The game library: listing, importing by hand and fetching a stored game's PGN.
import type { Color, Game, GamePgnResponse } from '../../../frontend/src/api/wire/index.js';
import { requireUser } from '../auth/session.js';
import { colorOf, minimalPgn, readFen, readPgn } from '../chess/pgn.js';
import { findStoredPgn, listGames, saveGame } from '../data/games.js';
import { ownUsernames, type User } from '../data/users.js';
import { GAME_BODY_LIMIT, readJsonBody } from '../http/body.js';
import { HttpError, ValidationError, badRequest, notFound } from '../http/errors.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { parseFields, parseQuery } from '../http/validate.js';

export const GAME_SOURCES = ['lichess', 'chessdotcom', 'chessgames', 'live', 'import'] as const;

export function register(router: Router): void {
  router.add('GET', '/games', list);
  router.add('POST', '/games/import', importGame, { bodyLimit: GAME_BODY_LIMIT });
  router.add('GET', '/games/pgn', storedPgn);
}

function list(ctx: RequestContext): Game[] {
  const user = requireUser(ctx);
  const q = parseQuery(ctx.query, {
    limit: { type: 'integer', min: 1, max: 200 },
    offset: { type: 'integer', min: 0 },
    source: { type: 'string', enum: GAME_SOURCES },
    analyzed: { type: 'boolean' },
    ownership: { type: 'string', enum: ['mine', 'subscribed'] as const },
  });
  return listGames(
    ctx.app.db,
    user.id,
    { source: q.source, analyzed: q.analyzed, ownership: q.ownership as 'mine' | 'subscribed' | undefined },
    { limit: q.limit ?? 50, offset: q.offset ?? 0 },
  );
}

const importBody = {
  url: { type: 'string', trim: true, maxLength: 2048 },
  // Longer than 1 MiB of text is refused by readPgn with its own message.
  pgn: { type: 'string', trim: true },
  fen: { type: 'string', trim: true, maxLength: 200 },
  is_self: { type: 'boolean' },
  // The side the user played in a PGN whose names are none of their linked accounts.
  player_color: { type: 'string', enum: ['white', 'black'] as const },
} as const;

async function importGame(ctx: RequestContext): Promise<Game> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), importBody);
  const forms = (['url', 'pgn', 'fen'] as const).filter((k) => body[k] !== undefined);
  if (forms.length !== 1) {
    throw new ValidationError([{ loc: ['body'], msg: 'Send exactly one of url, pgn or fen', type: 'value_error' }]);
  }
  if (body.fen !== undefined && body.is_self !== undefined) {
    throw new ValidationError([{ loc: ['body', 'is_self'], msg: 'is_self does not apply to a FEN', type: 'value_error' }]);
  }
  if (body.player_color !== undefined && body.pgn === undefined) {
    throw new ValidationError([{ loc: ['body', 'player_color'], msg: 'player_color applies only to a PGN', type: 'value_error' }]);
  }
  if (body.pgn !== undefined) return importPgn(ctx, user, body.pgn, body.is_self ?? false, body.player_color as Color | undefined);
  if (body.fen !== undefined) return importFen(ctx, user, body.fen);
  return importUrl(ctx, user, body.url!, body.is_self ?? false);
}

/** Why a PGN was refused, as an HTTP error. */
export function pgnRefusal(read: { error: string; tooLarge?: boolean }): HttpError {
  return read.tooLarge ? new HttpError(413, read.error) : badRequest(read.error);
}

async function importPgn(ctx: RequestContext, user: User, pgn: string, isSelf: boolean, chosenColor?: Color): Promise<Game> {
  const read = await readPgn(pgn);
  if (!read.ok) throw pgnRefusal(read);
  const facts = read.value;
  const playerColor = chosenColor ?? colorOf(facts, ownUsernames(ctx.app.db, user.id));
  return saveGame(ctx.app.db, {
    userId: user.id,
    source: 'import',
    white: facts.white,
    black: facts.black,
    result: facts.result,
    playedAt: facts.playedAt,
    timeControl: facts.timeControl,
    pgn,
    isSelf: isSelf || playerColor !== null,
    playerColor,
  });
}

function importFen(ctx: RequestContext, user: User, text: string): Game {
  const fen = readFen(text);
  if (!fen.ok) throw badRequest(fen.error);
  return saveGame(ctx.app.db, { userId: user.id, source: 'import', result: '*', pgn: minimalPgn(fen.value), isSelf: false });
}

async function importUrl(ctx: RequestContext, user: User, url: string, isSelf: boolean): Promise<Game> {
  if (!ctx.app.sites) throw badRequest('Importing a game from its address is not available');
  const game = await ctx.app.sites.fetchGameByUrl(url);
  const read = await readPgn(game.pgn);
  const playerColor = read.ok ? colorOf(read.value, ownUsernames(ctx.app.db, user.id)) : null;
  return saveGame(ctx.app.db, { ...game, userId: user.id, isSelf: isSelf || playerColor !== null, playerColor });
}

function storedPgn(ctx: RequestContext): GamePgnResponse {
  const user = requireUser(ctx);
  const q = parseQuery(ctx.query, {
    platform: { type: 'string', required: true, enum: GAME_SOURCES },
    game_id: { type: 'string', required: true, maxLength: 200 },
    game_type: { type: 'string', maxLength: 20 },
  });
  const pgn = findStoredPgn(ctx.app.db, user.id, q.platform, q.game_id);
  if (pgn === undefined) throw notFound('Game');
  return { pgn };
}
