import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { HttpError } from '../src/http/errors.js';
import { parseOptions } from '../src/options.js';
import { createSiteClient, siteAddressesOf } from '../src/sites/client.js';
import { parseGameUrl } from '../src/sites/game-url.js';
import { startFakeSites, type FakeSites } from './fakes/sites.js';
import { startService, type TestService } from './support/service.js';

const SITE_FLAGS = ['--lichess-url', '--chessdotcom-url', '--chessdotcom-web-url', '--chessgames-url'];

/** A site client built the way the service builds it, with every site address given on the command line pointing at the fake. */
const clientOf = (fake: FakeSites) => createSiteClient(siteAddressesOf(parseOptions(SITE_FLAGS.flatMap((flag) => [flag, `${fake.base}/`]))));

describe('site addresses', () => {
  it('default to the public sites and can each be set', () => {
    expect(siteAddressesOf(parseOptions([]))).toEqual({
      lichessUrl: 'https://lichess.org',
      chessdotcomApiUrl: 'https://api.chess.com',
      chessdotcomWebUrl: 'https://www.chess.com',
      chessgamesUrl: 'https://www.chessgames.com',
    });
    const local = siteAddressesOf(parseOptions(SITE_FLAGS.flatMap((flag, i) => [flag, `http://127.0.0.1:${9000 + i}/`])));
    expect(Object.values(local)).toEqual(['http://127.0.0.1:9000', 'http://127.0.0.1:9001', 'http://127.0.0.1:9002', 'http://127.0.0.1:9003']);
  });

  it.each(SITE_FLAGS.flatMap((flag) => [[flag, 'not an address'], [flag, 'file:///etc/passwd']]))('refuses %s %s', (flag, value) => {
    expect(() => parseOptions([flag, value])).toThrow(`${flag} must be an http or https address`);
  });
});

describe('game addresses', () => {
  it.each([
    ['https://lichess.org/abcdEFGH', { site: 'lichess', kind: 'game', id: 'abcdEFGH' }],
    ['lichess.org/abcdEFGH/black', { site: 'lichess', kind: 'game', id: 'abcdEFGH' }],
    ['https://lichess.org/abcdEFGHwxyz', { site: 'lichess', kind: 'game', id: 'abcdEFGH' }],
    ['https://lichess.org/broadcast/wcc-2023/round-1/round001/board001', { site: 'lichess', kind: 'broadcast', roundId: 'round001', gameId: 'board001' }],
    ['https://www.chess.com/game/live/123456', { site: 'chessdotcom', kind: 'live', id: '123456' }],
    ['https://www.chess.com/game/daily/987', { site: 'chessdotcom', kind: 'daily', id: '987' }],
    ['https://www.chess.com/live/game/55', { site: 'chessdotcom', kind: 'live', id: '55' }],
    ['https://www.chess.com/analysis/game/live/77', { site: 'chessdotcom', kind: 'live', id: '77' }],
    ['https://www.chessgames.com/perl/chessgame?gid=1044120', { site: 'chessgames', gid: '1044120' }],
    ['https://lichess.org/@/DrNykterstein', null],
    ['https://example.com/abcdEFGH', null],
    ['ftp://lichess.org/abcdEFGH', null],
    ['not an address at all', null],
  ])('%s', (url, expected) => {
    expect(parseGameUrl(url)).toEqual(expected);
  });
});

describe('site clients against fake sites', () => {
  let fake: FakeSites;
  let sites: ReturnType<typeof createSiteClient>;
  beforeAll(async () => {
    fake = await startFakeSites();
    sites = clientOf(fake);
  });
  afterAll(() => fake.close());

  it.each([
    ['lichess', 'drnykterstein', 'DrNykterstein'],
    ['chessdotcom', 'HIKARU', 'Hikaru'],
  ] as const)('asks %s for the name as it records it', async (platform, typed, canonical) => {
    expect(await sites.canonicalUsername(platform, typed)).toBe(canonical);
  });

  it.each([
    ['lichess', 'Lichess user "nobody" not found'],
    ['chessdotcom', 'Chess.com user "nobody" not found'],
  ] as const)('reports an unknown %s user', async (platform, detail) => {
    await expect(sites.canonicalUsername(platform, 'nobody')).rejects.toMatchObject({ status: 404, detail });
    await expect(sites.recentGames(platform, 'nobody', 10)).rejects.toMatchObject({ status: 404, detail });
  });

  it('reads the Lichess game export', async () => {
    const games = await sites.recentGames('lichess', 'DrNykterstein', 2);
    expect(games.map((g) => g.externalGameId)).toEqual(['game0003', 'game0002']);
    expect(games[0]).toMatchObject({
      source: 'lichess', white: 'DrNykterstein', black: 'rival', result: '1-0', timeControl: '180+2', playedAt: '2024-02-05T00:00:00.000Z',
    });
    expect(fake.requests.at(-1)).toMatch(/^\/api\/games\/user\/DrNykterstein\?max=2&pgnInJson=true/);
  });

  it('walks the Chess.com archives from the newest month, on the configured host', async () => {
    fake.requests.length = 0;
    const games = await sites.recentGames('chessdotcom', 'Hikaru', 3);
    expect(games.map((g) => [g.externalGameId, g.externalGameType, g.timeControl])).toEqual([
      ['live:2002', 'live', '600'], ['live:2001', 'live', '60'], ['daily:1001', 'daily', '-'],
    ]);
    expect(fake.requests).toEqual(['/pub/player/hikaru/games/archives', '/pub/player/hikaru/games/2024/02', '/pub/player/hikaru/games/2024/01']);
  });

  it.each([
    ['lichess', ['mixed005', 'mixed001']],
    ['chessdotcom', ['live:3005', 'live:3001']],
  ] as const)('leaves out the variants and unreadable games of a %s history and keeps the rest', async (platform, ids) => {
    const games = await sites.recentGames(platform, 'MixedBag', 200);
    expect(games.map((g) => g.externalGameId)).toEqual(ids);
  });

  it.each([
    ['https://lichess.org/game0002/black', { source: 'lichess', externalGameId: 'game0002', white: 'rival', result: '0-1' }],
    ['https://lichess.org/broadcast/wcc/r1/round001/board001', { source: 'lichess', externalGameId: 'broadcast:round001:board001', white: 'Carlsen, Magnus' }],
    ['https://www.chess.com/game/live/2001', { source: 'chessdotcom', externalGameId: 'live:2001', externalGameType: 'live', white: 'Hikaru' }],
    ['https://www.chessgames.com/perl/chessgame?gid=1044120', { source: 'chessgames', externalGameId: '1044120', white: 'Kasparov, Garry' }],
  ])('imports %s', async (url, expected) => {
    const game = await sites.fetchGameByUrl(url);
    expect(game).toMatchObject(expected);
    expect(game.pgn).toMatch(/^\[Event/);
  });

  it.each([
    ['https://lichess.org/zzzzzzzz', 404, 'Lichess game not found'],
    ['https://www.chess.com/game/live/9', 404, 'Chess.com game not found'],
    ['https://example.com/game/1', 400, 'This is not the address of a game on Lichess, Chess.com or Chessgames.com'],
  ])('refuses %s', async (url, status, detail) => {
    await expect(sites.fetchGameByUrl(url)).rejects.toMatchObject({ status, detail });
  });
});

describe('sites that cannot be reached', () => {
  it('says so when nothing listens', async () => {
    const closed = http.createServer();
    await new Promise<void>((r) => closed.listen(0, '127.0.0.1', r));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((r) => closed.close(() => r()));
    const sites = createSiteClient({ lichessUrl: `http://127.0.0.1:${port}` });
    const err = await sites.canonicalUsername('lichess', 'someone').catch((e: unknown) => e);
    expect(err).toBeInstanceOf(HttpError);
    expect(err).toMatchObject({ status: 502, detail: expect.stringMatching(/^Could not reach lichess\.org: .*ECONNREFUSED/) });
  });

  it.each([
    ['never answers', 'hang', 504, 'Could not reach chess.com: no answer within 0.3 s'],
    ['sends its headers, then a byte now and then', 'trickle', 504, 'Could not reach chess.com: no answer within 0.3 s'],
    ['keeps sending without end', 'endless', 502, 'chess.com sent an answer larger than 0.1 MB; it was not read'],
    ['declares an answer larger than the limit', 'oversized', 502, 'chess.com sent an answer larger than 0.1 MB; it was not read'],
  ] as const)('gives up on a site that %s and hangs up', async (_case, fault, status, detail) => {
    const fake = await startFakeSites({ fault });
    try {
      const sites = createSiteClient({ chessdotcomApiUrl: fake.base, timeoutMs: 300, maxAnswerBytes: 100 * 1024 });
      await expect(sites.recentGames('chessdotcom', 'hikaru', 5)).rejects.toMatchObject({ status, detail });
      // The connection is let go rather than read on in the background.
      await vi.waitFor(() => expect(fake.abandoned).toBe(1));
    } finally {
      await fake.close();
    }
  });
});

describe('a site that keeps sending, through the service', () => {
  it('answers a sync with a clear error and stays up', async () => {
    const fake = await startFakeSites({ fault: 'endless' });
    const svc = await startService({}, createSiteClient({ lichessUrl: fake.base, maxAnswerBytes: 256 * 1024 }));
    try {
      const token = await svc.signUp();
      const res = await svc.call('POST', '/games/sync', { token, body: { platform: 'lichess', username: 'DrNykterstein', limit: 200 } });
      expect(res.status).toBe(502);
      expect(res.body.detail).toBe('lichess.org sent an answer larger than 0.3 MB; it was not read');
      expect((await svc.call('GET', '/games', { token })).body).toEqual([]);
    } finally {
      await svc.close();
      await fake.close();
    }
  });
});

describe('sites that answer one request at a time', () => {
  it('synchronise several accounts started together, and check a name meanwhile, without being refused', async () => {
    const fake = await startFakeSites({ oneAtATime: true });
    const svc = await startService({}, clientOf(fake));
    try {
      const token = await svc.signUp();
      const sync = (platform: string, username: string) => svc.call('POST', '/games/sync', { token, body: { platform, username, limit: 200 } });
      const answers = await Promise.all([
        sync('lichess', 'DrNykterstein'),
        sync('lichess', 'MixedBag'),
        sync('chessdotcom', 'Hikaru'),
        sync('chessdotcom', 'MixedBag'),
        svc.call('POST', '/auth/platform/validate', { token, body: { platform: 'lichess', username: 'drnykterstein' } }),
      ]);
      expect(answers.map((a) => [a.status, a.body.imported ?? a.body.username])).toEqual([
        [200, 3], [200, 2], [200, 4], [200, 2], [200, 'DrNykterstein'],
      ]);
    } finally {
      await svc.close();
      await fake.close();
    }
  });
});

describe('an account followed first, then linked as the user\'s own', () => {
  it('makes its games the user\'s on the next sync, without storing them twice', async () => {
    const fake = await startFakeSites();
    const svc = await startService({}, clientOf(fake));
    try {
      const token = await svc.signUp();
      const sync = () => svc.call('POST', '/games/sync', { token, body: { platform: 'lichess', username: 'DrNykterstein', limit: 200 } });
      const mine = async () => (await svc.call('GET', '/games?source=lichess', { token })).body.map((g: any) => [g.external_game_id, g.is_player, g.player_color]);
      await svc.call('PUT', '/auth/me', { token, body: { subscribed_lichess_usernames: ['DrNykterstein'] } });
      await sync();
      expect(await mine()).toEqual([['game0003', false, 'white'], ['game0002', false, 'black'], ['game0001', false, 'black']]);
      await svc.call('PUT', '/auth/me', { token, body: { subscribed_lichess_usernames: [], lichess_usernames: ['DrNykterstein'] } });
      expect((await sync()).body).toMatchObject({ fetched: 3, imported: 0, skipped_duplicates: 3 });
      expect(await mine()).toEqual([['game0003', true, 'white'], ['game0002', true, 'black'], ['game0001', true, 'black']]);
    } finally {
      await svc.close();
      await fake.close();
    }
  });
});

describe('sync and import through the service', () => {
  let fake: FakeSites;
  let svc: TestService;
  let token: string;
  beforeAll(async () => {
    fake = await startFakeSites();
    svc = await startService({}, clientOf(fake));
    token = await svc.signUp();
  });
  afterAll(async () => {
    await svc.close();
    await fake.close();
  });

  it('validates a name, then stores the account\'s games once', async () => {
    const valid = await svc.call('POST', '/auth/platform/validate', { token, body: { platform: 'lichess', username: 'drnykterstein' } });
    expect(valid.body.username).toBe('DrNykterstein');
    await svc.call('PUT', '/auth/me', { token, body: { lichess_usernames: ['DrNykterstein'] } });
    const first = await svc.call('POST', '/games/sync', { token, body: { platform: 'lichess', username: 'DrNykterstein', limit: 200 } });
    expect(first.body).toEqual({ platform: 'lichess', username: 'DrNykterstein', fetched: 3, imported: 3, skipped_duplicates: 0 });
    const second = await svc.call('POST', '/games/sync', { token, body: { platform: 'lichess', username: 'DrNykterstein', limit: 200 } });
    expect(second.body).toMatchObject({ imported: 0, skipped_duplicates: 3 });
    const games = await svc.call('GET', '/games?source=lichess', { token });
    expect(games.body.map((g: any) => [g.external_game_id, g.player_color, g.is_player, g.time_control])).toEqual([
      ['game0003', 'white', true, '180+2'], ['game0002', 'black', true, '600+0'], ['game0001', 'black', true, '-'],
    ]);
  });

  it('keeps a followed account\'s games apart from the user\'s own', async () => {
    const res = await svc.call('POST', '/games/sync', { token, body: { platform: 'chessdotcom', username: 'Hikaru', limit: 2 } });
    expect(res.body).toMatchObject({ fetched: 2, imported: 2 });
    const games = await svc.call('GET', '/games?source=chessdotcom', { token });
    expect(games.body.map((g: any) => [g.external_game_id, g.is_player])).toEqual([['live:2002', false], ['live:2001', false]]);
  });

  it('syncs a history with variants and a broken game, storing every standard game', async () => {
    const res = await svc.call('POST', '/games/sync', { token, body: { platform: 'lichess', username: 'MixedBag', limit: 200 } });
    expect(res.status).toBe(200);
    expect(res.body).toMatchObject({ fetched: 2, imported: 2, skipped_duplicates: 0 });
    const games = await svc.call('GET', '/games?source=lichess', { token });
    expect(games.body.filter((g: any) => g.external_game_id.startsWith('mixed')).map((g: any) => g.external_game_id)).toEqual(['mixed005', 'mixed001']);
  });

  it.each([
    ['lichess', 'Hostile', ['hostile4', 'hostile3']],
    ['chessdotcom', 'hostile', ['live:4002']],
    ['chessdotcom', 'listarchives', []],
  ] as const)('syncs a %s history of records in unexpected shapes without failing, keeping the sound games (%s)', async (platform, username, ids) => {
    const res = await svc.call('POST', '/games/sync', { token, body: { platform, username, limit: 200 } });
    expect(res.status).toBe(200);
    expect(res.body).toMatchObject({ fetched: ids.length, imported: ids.length });
    const games = (await svc.call('GET', `/games?source=${platform}&limit=200`, { token })).body.filter((g: any) => (ids as readonly string[]).includes(g.external_game_id));
    // Times and clocks that make no sense fall back to the PGN's own headers.
    expect(games.map((g: any) => [g.external_game_id, g.played_at, g.time_control, g.player_color])).toEqual(ids.map((id: string) => [id, '2024-02-03T00:00:00.000Z', '-', 'white']));
  });

  it.each([
    ['lichess', 'nullanswer', 502, 'lichess.org sent an answer that could not be read'],
    ['chessdotcom', 'hostile', 200, undefined],
  ] as const)('checks a %s name whose site answers oddly (%s) without failing', async (platform, username, status, detail) => {
    const res = await svc.call('POST', '/auth/platform/validate', { token, body: { platform, username } });
    expect(res.status).toBe(status);
    if (detail) expect(res.body.detail).toBe(detail);
    else expect(res.body.username).toBe(username);
  });

  it('imports a game by its address', async () => {
    const res = await svc.call('POST', '/games/import', { token, body: { url: 'https://www.chessgames.com/perl/chessgame?gid=1044120', is_self: false } });
    expect(res.body).toMatchObject({ source: 'chessgames', external_game_id: '1044120', white_player: 'Kasparov, Garry', is_player: false });
  });

  it.each([
    ['an unknown user', { platform: 'lichess', username: 'nobody' }, 404, 'Lichess user "nobody" not found'],
    ['an unknown platform', { platform: 'fics', username: 'x' }, 422, null],
  ])('answers %s clearly', async (_, body, status, detail) => {
    const res = await svc.call('POST', '/games/sync', { token, body });
    expect(res.status).toBe(status);
    if (detail) expect(res.body.detail).toBe(detail);
  });
});
