// The chess sites' public interfaces: Lichess (user lookup, game export, broadcasts),
// Chess.com (player profile, monthly archives; a single game through its archive) and
// Chessgames.com (PGN download).
import type { Platform } from '../../../frontend/src/api/wire/index.js';
import { readPgn } from '../chess/pgn.js';
import { HttpError, badRequest, notFound } from '../http/errors.js';
import type { SiteClient, SiteGame } from '../sites.js';
import { parseGameUrl } from './game-url.js';
import { MAX_SITE_ANSWER_BYTES, siteJson, SiteNotFound, siteText, type SiteRequest } from './http.js';
import { oneAtATime } from './one-at-a-time.js';
import { chesscomRecordOf, listOf, lichessRecordOf, type ChesscomRecord } from './site-records.js';

export interface SiteAddresses {
  lichessUrl: string;
  chessdotcomApiUrl: string;
  chessdotcomWebUrl: string;
  chessgamesUrl: string;
  /** Longest wait for one request to a site, its whole answer read. */
  timeoutMs: number;
  /** Largest answer read from a site. */
  maxAnswerBytes: number;
}

export const DEFAULT_SITE_ADDRESSES: SiteAddresses = {
  lichessUrl: 'https://lichess.org',
  chessdotcomApiUrl: 'https://api.chess.com',
  chessdotcomWebUrl: 'https://www.chess.com',
  chessgamesUrl: 'https://www.chessgames.com',
  timeoutMs: 15_000,
  maxAnswerBytes: MAX_SITE_ANSWER_BYTES,
};

/** The site addresses the service was started with. */
export const siteAddressesOf = (
  options: { lichessUrl: string; chessdotcomUrl: string; chessdotcomWebUrl: string; chessgamesUrl: string },
): Partial<SiteAddresses> => ({
  lichessUrl: options.lichessUrl,
  chessdotcomApiUrl: options.chessdotcomUrl,
  chessdotcomWebUrl: options.chessdotcomWebUrl,
  chessgamesUrl: options.chessgamesUrl,
});

const LICHESS = 'lichess.org';
const CHESSCOM = 'chess.com';
const CHESSGAMES = 'chessgames.com';

/** The game record's facts from its PGN headers. */
async function fromPgn(pgn: string, base: Pick<SiteGame, 'source' | 'externalGameId' | 'externalGameType'>): Promise<SiteGame> {
  const read = await readPgn(pgn);
  if (!read.ok) throw new HttpError(502, `The site sent a game that could not be read (${read.error})`);
  const f = read.value;
  return { ...base, pgn, white: f.white, black: f.black, result: f.result, playedAt: f.playedAt, timeControl: f.timeControl };
}

/**
 * A game of an account's history, or null when it is not one this service can coach: a
 * variant (Crazyhouse, Chess960, ...) or a text the chess rules cannot play through. One such
 * game is left out rather than failing the whole synchronisation.
 */
async function historyGame(pgn: string, base: Pick<SiteGame, 'source' | 'externalGameId' | 'externalGameType'>): Promise<SiteGame | null> {
  try {
    return await fromPgn(pgn, base);
  } catch (err) {
    if (err instanceof HttpError) return null;
    throw err;
  }
}

/** Lichess's name for standard chess, from the start or from a set-up position. */
const LICHESS_STANDARD = new Set(['standard', 'fromPosition']);

async function orNotFound<T>(work: Promise<T>, what: string): Promise<T> {
  try {
    return await work;
  } catch (err) {
    if (err instanceof SiteNotFound) throw notFound(what);
    throw err;
  }
}

/** The last segment of a profile address, decoded; empty when it is not valid percent-encoding. */
function profileName(url: string): string {
  try {
    return decodeURIComponent(url.split('/').pop() ?? '');
  } catch {
    return '';
  }
}

export function createSiteClient(addresses: Partial<SiteAddresses> = {}): SiteClient {
  const a = { ...DEFAULT_SITE_ADDRESSES, ...addresses };
  const limits = { timeoutMs: a.timeoutMs, maxBytes: a.maxAnswerBytes };
  const enc = encodeURIComponent;
  // One request at a time per site, also when several accounts synchronise at once.
  const turns = new Map([LICHESS, CHESSCOM, CHESSGAMES].map((site) => [site, oneAtATime()]));
  const siteTextInTurn = (req: SiteRequest) => turns.get(req.site)!(() => siteText(req));
  const siteJsonInTurn = <T>(req: Omit<SiteRequest, 'accept'>) => turns.get(req.site)!(() => siteJson<T>(req));

  const lichess = {
    async username(name: string): Promise<string> {
      const user = await orNotFound(siteJsonInTurn<{ username?: unknown }>({ site: LICHESS, url: `${a.lichessUrl}/api/user/${enc(name)}`, ...limits }), `Lichess user "${name}"`);
      // Closed accounts answer without a name.
      if (typeof user.username !== 'string' || !user.username) throw notFound(`Lichess user "${name}"`);
      return user.username;
    },
    async recent(name: string, limit: number): Promise<SiteGame[]> {
      const url = `${a.lichessUrl}/api/games/user/${enc(name)}?max=${limit}&pgnInJson=true&clocks=false&evals=false&literate=false`;
      const text = await orNotFound(siteTextInTurn({ site: LICHESS, url, accept: 'application/x-ndjson', ...limits }), `Lichess user "${name}"`);
      const out: SiteGame[] = [];
      for (const line of text.split('\n').filter((l) => l.trim())) {
        let parsed: unknown;
        try {
          parsed = JSON.parse(line);
        } catch {
          continue;
        }
        const g = lichessRecordOf(parsed);
        if (!g || (g.variant !== undefined && !LICHESS_STANDARD.has(g.variant))) continue;
        const game = await historyGame(g.pgn, { source: 'lichess', externalGameId: g.id });
        if (!game) continue;
        out.push({ ...game, playedAt: g.playedAt ?? game.playedAt, timeControl: g.timeControl ?? game.timeControl ?? '-' });
      }
      return out;
    },
    async game(id: string): Promise<SiteGame> {
      const url = `${a.lichessUrl}/game/export/${enc(id)}?clocks=false&evals=false`;
      const pgn = await orNotFound(siteTextInTurn({ site: LICHESS, url, accept: 'application/x-chess-pgn', ...limits }), 'Lichess game');
      return fromPgn(pgn, { source: 'lichess', externalGameId: id });
    },
    async broadcastGame(roundId: string, gameId: string): Promise<SiteGame> {
      const url = `${a.lichessUrl}/api/study/${enc(roundId)}/${enc(gameId)}.pgn`;
      const pgn = await orNotFound(siteTextInTurn({ site: LICHESS, url, accept: 'application/x-chess-pgn', ...limits }), 'Lichess broadcast game');
      return fromPgn(pgn, { source: 'lichess', externalGameId: `broadcast:${roundId}:${gameId}` });
    },
  };

  /** Chess.com's archive links point at its API host; only their path is used, on the configured host. */
  const archivePath = (link: string) => /\/pub\/player\/[^/]+\/games\/\d{4}\/\d{2}$/.exec(link)?.[0];

  const chesscom = {
    async username(name: string): Promise<string> {
      const player = await orNotFound(
        siteJsonInTurn<{ username?: unknown; url?: unknown }>({ site: CHESSCOM, url: `${a.chessdotcomApiUrl}/pub/player/${enc(name.toLowerCase())}`, ...limits }),
        `Chess.com user "${name}"`,
      );
      // The profile address keeps the capitals the player chose; `username` is lower case.
      const recorded = typeof player.username === 'string' ? player.username : '';
      const fromUrl = typeof player.url === 'string' ? profileName(player.url) : '';
      const canonical = fromUrl && fromUrl.toLowerCase() === recorded.toLowerCase() ? fromUrl : recorded;
      if (!canonical) throw notFound(`Chess.com user "${name}"`);
      return canonical;
    },
    /**
     * The archive entry as a game record. In a history (`strict` false) an entry that is not a
     * readable game of standard chess is null; a game asked for by its address says why it cannot be read.
     */
    async toGame(g: ChesscomRecord, strict = false): Promise<SiteGame | null> {
      const m = /\/game\/(live|daily)\/(\d+)$/.exec(g.url);
      if (!m) return null;
      if (!strict && g.rules !== undefined && g.rules !== 'chess') return null;
      const base = { source: 'chessdotcom' as const, externalGameId: `${m[1]}:${m[2]}`, externalGameType: m[1] };
      const game = strict ? await fromPgn(g.pgn, base) : await historyGame(g.pgn, base);
      if (!game) return null;
      return { ...game, playedAt: g.playedAt ?? game.playedAt, timeControl: g.timeControl ?? '-' };
    },
    /** The month's games that have the fields of a game. */
    async month(path: string): Promise<ChesscomRecord[]> {
      const body = await siteJsonInTurn<{ games?: unknown }>({ site: CHESSCOM, url: `${a.chessdotcomApiUrl}${path}`, ...limits });
      return listOf(body?.games).flatMap((g) => chesscomRecordOf(g) ?? []);
    },
    async recent(name: string, limit: number): Promise<SiteGame[]> {
      const user = enc(name.toLowerCase());
      const answer = await orNotFound(
        siteJsonInTurn<{ archives?: unknown }>({ site: CHESSCOM, url: `${a.chessdotcomApiUrl}/pub/player/${user}/games/archives`, ...limits }),
        `Chess.com user "${name}"`,
      );
      const out: SiteGame[] = [];
      for (const link of [...listOf(answer?.archives)].reverse()) {
        const path = typeof link === 'string' ? archivePath(link) : undefined;
        if (!path) continue;
        const games: SiteGame[] = [];
        for (const g of await this.month(path)) {
          const game = await this.toGame(g);
          if (game) games.push(game);
        }
        out.push(...games.reverse());
        if (out.length >= limit) break;
      }
      return out.slice(0, limit);
    },
    /** No single-game export exists: the game's page data names the players and month, whose archive holds the PGN. */
    async game(kind: 'live' | 'daily', id: string): Promise<SiteGame> {
      const page = await orNotFound(
        siteJsonInTurn<{ game?: { pgnHeaders?: { White?: unknown; Date?: string } } }>({ site: CHESSCOM, url: `${a.chessdotcomWebUrl}/callback/${kind}/game/${id}`, ...limits }),
        'Chess.com game',
      );
      const white = page.game?.pgnHeaders?.White;
      const date = /^(\d{4})\.(\d{2})\.\d{2}$/.exec(page.game?.pgnHeaders?.Date ?? '');
      if (typeof white !== 'string' || !white || !date) throw new HttpError(502, 'Chess.com did not say who played this game or when');
      const games = await this.month(`/pub/player/${enc(white.toLowerCase())}/games/${date[1]}/${date[2]}`);
      const found = games.find((g) => g.url.endsWith(`/${id}`));
      const game = found && (await this.toGame(found, true));
      if (!game) throw notFound('Chess.com game');
      return game;
    },
  };

  return {
    canonicalUsername(platform: Platform, username: string) {
      return platform === 'lichess' ? lichess.username(username) : chesscom.username(username);
    },
    recentGames(platform: Platform, username: string, limit: number) {
      return platform === 'lichess' ? lichess.recent(username, limit) : chesscom.recent(username, limit);
    },
    async fetchGameByUrl(url: string) {
      const address = parseGameUrl(url);
      if (!address) throw badRequest('This is not the address of a game on Lichess, Chess.com or Chessgames.com');
      switch (address.site) {
        case 'lichess':
          return address.kind === 'game' ? lichess.game(address.id) : lichess.broadcastGame(address.roundId, address.gameId);
        case 'chessdotcom':
          return chesscom.game(address.kind, address.id);
        case 'chessgames': {
          const pgnUrl = `${a.chessgamesUrl}/perl/nph-chesspgn?text=1&gid=${address.gid}`;
          const pgn = await orNotFound(siteTextInTurn({ site: CHESSGAMES, url: pgnUrl, accept: 'application/x-chess-pgn, text/plain', ...limits }), 'Chessgames.com game');
          return fromPgn(pgn, { source: 'chessgames', externalGameId: address.gid });
        }
      }
    },
  };
}
