// Local stand-ins for the chess sites, answering in their real formats: Lichess (user, NDJSON
// game export, PGN export, study/broadcast PGN), Chess.com (player, archives, monthly games,
// game page data) and Chessgames.com (PGN download).
import http from 'node:http';
import type { AddressInfo } from 'node:net';

const pgn = (white: string, black: string, result: string, moves: string, extra = '') =>
  `[Event "Rated game"]\n[Site "https://lichess.org"]\n[Date "2024.02.03"]\n[White "${white}"]\n[Black "${black}"]\n[Result "${result}"]\n${extra}\n${moves} ${result}\n`;

export const LICHESS_GAMES = [
  { id: 'game0003', createdAt: Date.UTC(2024, 1, 5), clock: { initial: 180, increment: 2 }, pgn: pgn('DrNykterstein', 'rival', '1-0', '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#') },
  { id: 'game0002', createdAt: Date.UTC(2024, 1, 4), clock: { initial: 600, increment: 0 }, pgn: pgn('rival', 'DrNykterstein', '0-1', '1. f3 e5 2. g4 Qh4#') },
  { id: 'game0001', createdAt: Date.UTC(2024, 1, 3), pgn: pgn('other', 'DrNykterstein', '1/2-1/2', '1. d4 d5') },
];

const chesscomGame = (kind: string, id: number, white: string, black: string, end: number, tc: string) => ({
  url: `https://www.chess.com/game/${kind}/${id}`,
  pgn: pgn(white, black, '1-0', '1. e4 e5 2. Nf3'),
  end_time: end,
  time_control: tc,
  white: { username: white }, black: { username: black },
});

export const CHESSCOM_MONTHS: Record<string, object[]> = {
  '2024/01': [chesscomGame('live', 1001, 'Hikaru', 'x', 1704153600, '180+2'), chesscomGame('daily', 1001, 'y', 'Hikaru', 1704240000, '1/86400')],
  '2024/02': [chesscomGame('live', 2001, 'Hikaru', 'z', 1706918400, '60'), chesscomGame('live', 2002, 'w', 'Hikaru', 1707004800, '600')],
};

// A history holding, between two standard games, games this service cannot coach: variants the
// sites name as such and a text no chess rules can read.
export const MIXED_LICHESS_GAMES = [
  { id: 'mixed005', variant: 'standard', createdAt: Date.UTC(2024, 2, 5), pgn: pgn('MixedBag', 'a', '1-0', '1. e4 e5') },
  { id: 'mixed004', variant: 'crazyhouse', createdAt: Date.UTC(2024, 2, 4), pgn: pgn('MixedBag', 'b', '1-0', '1. e4 d5 2. exd5 Qxd5 3. Nc3 Qa5 4. P@d4', '[Variant "Crazyhouse"]') },
  { id: 'mixed003', variant: 'antichess', createdAt: Date.UTC(2024, 2, 3), pgn: pgn('MixedBag', 'c', '1-0', '1. e3 b5 2. Bxb5', '[Variant "Antichess"]') },
  { id: 'mixed002', variant: 'standard', createdAt: Date.UTC(2024, 2, 2), pgn: '[Event "Broken"]\n\n1. e4 {{{ 2. Zz9' },
  { id: 'mixed001', variant: 'fromPosition', createdAt: Date.UTC(2024, 2, 1), pgn: pgn('MixedBag', 'd', '*', '1. Kd2', '[FEN "4k3/8/8/8/8/8/8/4K3 w - - 0 1"]\n[SetUp "1"]') },
];

const mixedChesscomGame = (id: number, rules: string, gamePgn: string) => ({
  url: `https://www.chess.com/game/live/${id}`, rules, pgn: gamePgn, end_time: 1709251200 + id, time_control: '300',
});

export const MIXED_CHESSCOM_MONTH = [
  mixedChesscomGame(3001, 'chess', pgn('MixedBag', 'x', '1-0', '1. d4 d5')),
  mixedChesscomGame(3002, 'chess960', pgn('MixedBag', 'y', '1-0', '1. O-O', '[Variant "Chess960"]\n[FEN "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"]\n[SetUp "1"]')),
  mixedChesscomGame(3003, 'threecheck', pgn('MixedBag', 'z', '1-0', '1. e4 e5 2. Bc4 Nc6 3. Bxf7+')),
  mixedChesscomGame(3004, 'chess', 'not a game at all'),
  mixedChesscomGame(3005, 'chess', pgn('w', 'MixedBag', '0-1', '1. f3 e5 2. g4 Qh4#')),
];

// Records of shapes no site should send, around one sound game each: wrong types, times
// outside any calendar, ids that are no ids.
const soundPgn = pgn('Hostile', 'sound', '1-0', '1. e4 e5');
export const HOSTILE_LICHESS_LINES: unknown[] = [
  null, [1, 2], 'text', 42,
  { id: 12345, pgn: soundPgn }, { id: { a: 1 }, pgn: soundPgn }, { id: '../../etc', pgn: soundPgn }, { id: 'x'.repeat(5000), pgn: soundPgn },
  { id: 'hostile1', pgn: 42 }, { id: 'hostile2', pgn: { text: soundPgn } },
  { id: 'hostile3', createdAt: 1e20, clock: { initial: 'abc', increment: null }, pgn: soundPgn },
  { id: 'hostile4', createdAt: 'yesterday', clock: [1, 2], pgn: soundPgn },
];
export const HOSTILE_CHESSCOM_GAMES: unknown[] = [
  null, 7, [], { url: 5, pgn: soundPgn }, { url: 'https://www.chess.com/game/live/4001', pgn: 42 },
  { url: 'https://www.chess.com/game/live/4002', pgn: soundPgn, end_time: 1e300, time_control: { base: 60 } },
];

export interface FakeSites {
  base: string;
  /** Paths asked for, in order. */
  requests: string[];
  /** Answers the client hung up on before they ended. */
  abandoned: number;
  close(): Promise<void>;
}

/**
 * How the stand-in misbehaves: `hang` accepts and never answers; `trickle` sends the headers
 * and then a byte now and then, never ending; `endless` streams JSON text as fast as it is
 * read, never ending; `oversized` declares a body larger than any site answer.
 */
export type SiteFault = 'hang' | 'trickle' | 'endless' | 'oversized';

function misbehave(fault: SiteFault, res: http.ServerResponse, onAbandoned: () => void): void {
  // None of these answers ends: a closed one was given up by the client.
  res.on('close', onAbandoned);
  if (fault === 'hang') return;
  if (fault === 'oversized') {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': String(1024 * 1024 * 1024) });
    res.write('{"games": [');
    return;
  }
  res.writeHead(200, { 'Content-Type': 'application/json' });
  res.write('{"games": [');
  if (fault === 'trickle') {
    const timer = setInterval(() => res.write(' '), 50);
    res.on('close', () => clearInterval(timer));
    return;
  }
  const piece = Buffer.from(`${JSON.stringify({ url: 'https://www.chess.com/game/live/1', pgn: '1. e4 e5 *' })},`.repeat(200));
  const pump = () => {
    while (!res.destroyed && res.write(piece));
  };
  res.on('drain', pump);
  pump();
}

/**
 * `oneAtATime`: like the real sites, every answer takes a moment and a request that arrives
 * while another is being answered gets 429.
 */
export async function startFakeSites(options: { fault?: SiteFault; oneAtATime?: boolean } = {}): Promise<FakeSites> {
  const answering = new Set<string>();
  const requests: string[] = [];
  const fakes = { abandoned: 0 };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://fake');
    requests.push(url.pathname + url.search);
    if (options.fault) return misbehave(options.fault, res, () => fakes.abandoned++);
    if (options.oneAtATime) {
      // The stand-in is all the sites at once; each of them counts its own requests.
      const site = /^\/(pub|callback)\//.test(url.pathname) ? 'chess.com' : url.pathname.startsWith('/perl/') ? 'chessgames.com' : 'lichess.org';
      if (answering.has(site)) {
        res.writeHead(429, { 'Content-Type': 'application/json' });
        return res.end('{"error":"Too many requests"}');
      }
      answering.add(site);
      res.on('close', () => answering.delete(site));
      const answer = () => answerRequest(url, res);
      setTimeout(answer, 30);
      return;
    }
    answerRequest(url, res);
  });
  function answerRequest(url: URL, res: http.ServerResponse): void {
    const json = (body: unknown) => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(body));
    };
    const text = (type: string, body: string) => {
      res.writeHead(200, { 'Content-Type': type });
      res.end(body);
    };
    const missing = () => {
      res.writeHead(404, { 'Content-Type': 'application/json' });
      res.end('{"error":"Not found"}');
    };
    const p = url.pathname;
    let m: RegExpExecArray | null;
    if (p === '/api/games/user/Hostile') return text('application/x-ndjson', HOSTILE_LICHESS_LINES.map((l) => JSON.stringify(l)).join('\n'));
    if (p === '/api/user/nullanswer') return text('application/json', 'null');
    if (p === '/pub/player/hostile') return json({ username: 'hostile', url: 'https://www.chess.com/member/%E0%A4%A' });
    if (p === '/pub/player/hostile/games/archives') return json({ archives: [42, null, 'https://api.chess.com/pub/player/hostile/games/2024/04'] });
    if (p === '/pub/player/hostile/games/2024/04') return json({ games: HOSTILE_CHESSCOM_GAMES });
    if (p === '/pub/player/listarchives/games/archives') return json({ archives: { '2024/04': true } });
    if (p === '/api/games/user/MixedBag') {
      return text('application/x-ndjson', MIXED_LICHESS_GAMES.map((g) => JSON.stringify(g)).join('\n') + '\n');
    }
    if (p === '/pub/player/mixedbag/games/archives') return json({ archives: ['https://api.chess.com/pub/player/mixedbag/games/2024/03'] });
    if (p === '/pub/player/mixedbag/games/2024/03') return json({ games: MIXED_CHESSCOM_MONTH });
    if ((m = /^\/api\/user\/([^/]+)$/.exec(p))) {
      return m[1].toLowerCase() === 'drnykterstein' ? json({ id: 'drnykterstein', username: 'DrNykterstein' }) : missing();
    }
    if ((m = /^\/api\/games\/user\/([^/]+)$/.exec(p))) {
      if (m[1].toLowerCase() !== 'drnykterstein') return missing();
      const max = Number(url.searchParams.get('max') ?? 100);
      return text('application/x-ndjson', LICHESS_GAMES.slice(0, max).map((g) => JSON.stringify(g)).join('\n') + '\n');
    }
    if ((m = /^\/game\/export\/(\w+)$/.exec(p))) {
      const g = LICHESS_GAMES.find((x) => x.id === m![1]);
      return g ? text('application/x-chess-pgn', g.pgn) : missing();
    }
    if ((m = /^\/api\/study\/(\w+)\/(\w+)\.pgn$/.exec(p))) {
      return m[1] === 'round001' && m[2] === 'board001'
        ? text('application/x-chess-pgn', pgn('Carlsen, Magnus', 'Nepomniachtchi, Ian', '1/2-1/2', '1. e4 e5'))
        : missing();
    }
    if ((m = /^\/pub\/player\/([^/]+)$/.exec(p))) {
      return m[1] === 'hikaru' ? json({ username: 'hikaru', url: 'https://www.chess.com/member/Hikaru', player_id: 15448422 }) : missing();
    }
    if ((m = /^\/pub\/player\/([^/]+)\/games\/archives$/.exec(p))) {
      return m[1] === 'hikaru'
        ? json({ archives: Object.keys(CHESSCOM_MONTHS).map((k) => `https://api.chess.com/pub/player/hikaru/games/${k}`) })
        : missing();
    }
    if ((m = /^\/pub\/player\/([^/]+)\/games\/(\d{4}\/\d{2})$/.exec(p))) {
      return m[1] === 'hikaru' ? json({ games: CHESSCOM_MONTHS[m[2]] ?? [] }) : missing();
    }
    if ((m = /^\/callback\/(live|daily)\/game\/(\d+)$/.exec(p))) {
      return m[2] === '2001' ? json({ game: { pgnHeaders: { White: 'Hikaru', Black: 'z', Date: '2024.02.03' } } }) : missing();
    }
    if (p === '/perl/nph-chesspgn' && url.searchParams.get('gid') === '1044120') {
      return text('text/plain', pgn('Kasparov, Garry', 'Topalov, Veselin', '1-0', '1. e4 d6 2. d4 Nf6'));
    }
    missing();
  }
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  return {
    base: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    requests,
    get abandoned() {
      return fakes.abandoned;
    },
    close: () => new Promise<void>((r) => {
      server.closeAllConnections();
      server.close(() => r());
    }),
  };
}
