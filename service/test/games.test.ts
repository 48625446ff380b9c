import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { saveGame } from '../src/data/games.js';
import { HttpError } from '../src/http/errors.js';
import type { SiteClient } from '../src/sites.js';
import { PGN_SIMPLE, startService, type TestService } from './support/service.js';

let svc: TestService;
beforeAll(async () => {
  svc = await startService();
});
afterAll(() => svc.close());

describe('importing a PGN', () => {
  it('computes the record from the headers and the linked usernames', async () => {
    const token = await svc.signUp('alice@example.com');
    await svc.call('PUT', '/auth/me', { token, body: { lichess_usernames: ['ALICE'] } });
    const res = await svc.call('POST', '/games/import', { token, body: { pgn: PGN_SIMPLE, is_self: false } });
    expect(res.status).toBe(200);
    expect(res.body).toEqual({
      id: expect.any(String),
      source: 'import',
      external_game_id: null,
      external_game_type: null,
      white_player: 'Alice',
      black_player: 'Bob',
      player_color: 'white',
      is_player: true,
      account_linked: true,
      result: '1-0',
      played_at: '2024-03-09T00:00:00.000Z',
      time_control: '300+3',
      has_session: false,
      session_id: null,
    });
  });

  it.each([
    [
      'comments, nested variations, NAGs and a rest-of-line comment',
      '[White "A"]\n[Black "B"]\n[Result "0-1"]\n\n1. e4 {best by test} (1. d4 d5 (1... Nf6 2. c4)) 1... e5 $1 2. Nf3 ; Nc3 also\nNc6 0-1',
      { white_player: 'A', black_player: 'B', result: '0-1' },
    ],
    [
      'a FEN header and a black first move',
      '[White "W"]\n[Black "B"]\n[SetUp "1"]\n[FEN "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"]\n\n1... Kd7 2. e4 *',
      { result: '*' },
    ],
    ['non-ASCII names', '[White "Zoë Müller"]\n[Black "Ñandú 李"]\n\n1. d4 d5 1/2-1/2', { white_player: 'Zoë Müller', black_player: 'Ñandú 李', result: '1/2-1/2' }],
    ['Windows line endings', '[White "Crlf"]\r\n[Black "Ending"]\r\n\r\n1. e4 e5 *', { white_player: 'Crlf' }],
    [
      'UTC date and time, "-" time control, placeholder names',
      '[White "?"]\n[Black "Someone"]\n[UTCDate "2023.11.05"]\n[UTCTime "18:30:15"]\n[TimeControl "-"]\n\n1. e4 *',
      { white_player: null, played_at: '2023-11-05T18:30:15.000Z', time_control: '-' },
    ],
    ['a partial date and an unusual time control', '[Date "1999.??.??"]\n[TimeControl "40/7200"]\n\n1. e4 *', { played_at: null, time_control: null }],
    ['moves only', '1. e4 e5 2. Nf3', { white_player: null, black_player: null, result: '*', played_at: null }],
  ])('imports a PGN with %s', async (_case, pgn, expected) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/games/import', { token, body: { pgn } });
    expect(res.status).toBe(200);
    expect(res.body).toMatchObject({ source: 'import', is_player: false, player_color: null, ...expected });
    const listed = await svc.call('GET', '/games', { token });
    expect(listed.body.map((g: { id: string }) => g.id)).toEqual([res.body.id]);
  });

  it.each([
    ['an illegal move', '1. e4 e5 2. Ke3', /^Invalid PGN: .*Ke3/],
    ['nothing', '   ', /^Field required|PGN is empty$/],
    ['two games in one text', '[Event "a"]\n\n1. e4 *\n\n[Event "b"]\n\n1. d4 *', /^Invalid PGN/],
    ['a broken FEN header', '[FEN "not a fen"]\n\n*', /^Invalid PGN/],
    ['a header value over 4 KB', `[Event "${'x'.repeat(5000)}"]\n\n1. e4 *`, /^Invalid PGN: the Event header on line 1 is longer than 4096 characters$/],
    ['a header that is not one', '[Event x]\n\n1. e4 *', /^Invalid PGN: the header on line 1 is not written as \[Name "value"\]$/],
  ])('refuses a PGN with %s', async (_case, pgn, message) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/games/import', { token, body: { pgn } });
    expect(res.status).toBe(400);
    expect(res.body.detail).toMatch(message);
    expect((await svc.call('GET', '/games', { token })).body).toEqual([]);
  });

  it.each([
    ['the side chosen for names that are no linked account', {}, { is_self: true, player_color: 'black' }, 'black'],
    ['the side chosen without the own-game box', {}, { player_color: 'white' }, 'white'],
    ['the side chosen over a linked name', { lichess_usernames: ['alice'] }, { is_self: true, player_color: 'black' }, 'black'],
  ])('keeps %s', async (_case, accounts, fields, color) => {
    const token = await svc.signUp();
    await svc.call('PUT', '/auth/me', { token, body: accounts });
    const res = await svc.call('POST', '/games/import', { token, body: { pgn: PGN_SIMPLE, ...fields } });
    expect(res.status).toBe(200);
    expect(res.body).toMatchObject({ is_player: true, player_color: color });
    expect((await svc.call('GET', '/games', { token })).body).toMatchObject([{ id: res.body.id, is_player: true, player_color: color }]);
  });

  it('keeps a header value just under 4 KB', async () => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/games/import', { token, body: { pgn: `[Event "${'x'.repeat(4000)}"]\n\n1. e4 *` } });
    expect(res.status).toBe(200);
  });

  it('stores a game once when the same text is imported again, and keeps "the user played it"', async () => {
    const token = await svc.signUp();
    const first = await svc.call('POST', '/games/import', { token, body: { pgn: PGN_SIMPLE, is_self: true } });
    const again = await svc.call('POST', '/games/import', { token, body: { pgn: `${PGN_SIMPLE}\n` } });
    expect(again.body.id).toBe(first.body.id);
    expect(again.body.is_player).toBe(true);
    expect((await svc.call('GET', '/games', { token })).body).toHaveLength(1);
  });

  it('accepts a PGN just under 1 MiB and refuses one above with a clear error', async () => {
    const token = await svc.signUp();
    const comment = (n: number) => `[White "Big"]\n\n1. e4 {${'x'.repeat(n)}} e5 *`;
    const ok = await svc.call('POST', '/games/import', { token, body: { pgn: comment(1000 * 1000) } });
    expect(ok.status).toBe(200);
    const tooBig = await svc.call('POST', '/games/import', { token, body: { pgn: comment(1024 * 1024) } });
    expect(tooBig.status).toBe(413);
    expect(tooBig.body.detail).toBe('PGN is larger than 1 MiB');
  });
});

describe('importing a FEN or an address', () => {
  it.each([
    ['a legal position', '  4k3/8/8/8/8/8/4P3/4K3   w - - 0 1 ', 200],
    ['a position without kings', '8/8/8/8/8/8/8/8 w - - 0 1', 400],
    ['five fields', '4k3/8/8/8/8/8/4P3/4K3 w - - 0', 400],
  ])('handles %s', async (_case, fen, status) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/games/import', { token, body: { fen } });
    expect(res.status).toBe(status);
    if (status === 200) expect(res.body).toMatchObject({ source: 'import', is_player: false, result: '*' });
    else expect(res.body.detail).toMatch(/^Invalid FEN/);
  });

  it.each([
    [{}, 'Send exactly one of url, pgn or fen'],
    [{ pgn: PGN_SIMPLE, fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1' }, 'Send exactly one of url, pgn or fen'],
    [{ fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', is_self: true }, 'is_self does not apply to a FEN'],
    [{ pgn: 42 }, 'Input should be a valid string'],
    [{ pgn: PGN_SIMPLE, player_color: 'green' }, "Input should be 'white' or 'black'"],
    [{ fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', player_color: 'white' }, 'player_color applies only to a PGN'],
    [{ url: 'https://lichess.org/abcdefgh', player_color: 'white' }, 'player_color applies only to a PGN'],
  ])('refuses the body %j with a validation list', async (body, msg) => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/games/import', { token, body });
    expect(res.status).toBe(422);
    expect(res.body.detail[0].msg).toBe(msg);
  });

  it('says plainly that addresses need the chess-site client', async () => {
    const token = await svc.signUp();
    const res = await svc.call('POST', '/games/import', { token, body: { url: 'https://lichess.org/abcdefgh', is_self: true } });
    expect(res.status).toBe(400);
    expect(res.body.detail).toBe('Importing a game from its address is not available');
  });

  it('imports an address through the chess-site client and passes its refusals on', async () => {
    const sites: SiteClient = {
      canonicalUsername: async (_p, name) => name,
      fetchGameByUrl: async (url) => {
        if (!url.includes('lichess')) throw new HttpError(400, 'Unsupported game address');
        return { source: 'lichess', externalGameId: 'abcdefgh', pgn: PGN_SIMPLE, white: 'Alice', black: 'Bob', result: '1-0' };
      },
      recentGames: async () => [],
    };
    const withSites = await startService({}, sites);
    try {
      const token = await withSites.signUp();
      const ok = await withSites.call('POST', '/games/import', { token, body: { url: 'https://lichess.org/abcdefgh', is_self: true } });
      expect(ok.body).toMatchObject({ source: 'lichess', external_game_id: 'abcdefgh', is_player: true });
      const pgn = await withSites.call('GET', '/games/pgn?platform=lichess&game_id=abcdefgh', { token });
      expect(pgn.body.pgn).toBe(PGN_SIMPLE);
      const refused = await withSites.call('POST', '/games/import', { token, body: { url: 'https://example.com/1' } });
      expect(refused).toMatchObject({ status: 400, body: { detail: 'Unsupported game address' } });
    } finally {
      await withSites.close();
    }
  });
});

describe('listing games', () => {
  let token: string;
  let ids: Record<string, string>;

  beforeAll(async () => {
    token = await svc.signUp('lister@example.com');
    await svc.call('PUT', '/auth/me', {
      token,
      body: { lichess_usernames: ['me_on_lichess'], subscribed_chessdotcom_usernames: ['Followed'], chessdotcom_usernames: ['gone_soon'] },
    });
    const userId = svc.userId(token);
    const site = (id: string, platform: 'lichess' | 'chessdotcom', username: string, isSelf: boolean, day: number, white: string) =>
      saveGame(svc.db, {
        userId,
        source: platform,
        externalGameId: id,
        pgn: `[White "${white}"]\n\n1. e4 *`,
        white,
        black: 'Opponent',
        playedAt: `2024-01-${String(day).padStart(2, '0')}T12:00:00.000Z`,
        isSelf,
        playerColor: isSelf ? 'white' : null,
        account: { platform, username },
      }).id;
    ids = {
      ownLichess: site('l1', 'lichess', 'Me_On_Lichess', true, 10, 'me_on_lichess'),
      followed: site('c1', 'chessdotcom', 'followed', false, 12, 'Followed'),
      unlinked: site('c2', 'chessdotcom', 'gone_soon', true, 11, 'gone_soon'),
    };
    ids.importedSelf = (await svc.call('POST', '/games/import', { token, body: { pgn: '[Date "2024.01.13"]\n\n1. d4 *', is_self: true } })).body.id;
    ids.importedOther = (await svc.call('POST', '/games/import', { token, body: { pgn: '[Date "2024.01.09"]\n\n1. c4 *' } })).body.id;
    const session = await svc.call('POST', '/coaching-sessions', {
      token,
      body: { root_fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', root_pgn: null, name: null, game_id: ids.followed },
    });
    ids.session = session.body.id;
    // Unlinking after the sync: that game stays the user's but its account is no longer linked.
    await svc.call('PUT', '/auth/me', { token, body: { chessdotcom_usernames: [] } });
  });

  it('lists newest first with the computed fields', async () => {
    const res = await svc.call('GET', '/games', { token });
    expect(res.body.map((g: { id: string }) => g.id)).toEqual([ids.importedSelf, ids.followed, ids.unlinked, ids.ownLichess, ids.importedOther]);
    const byId = Object.fromEntries(res.body.map((g: { id: string }) => [g.id, g]));
    expect(byId[ids.followed]).toMatchObject({ has_session: true, session_id: ids.session, is_player: false, account_linked: true });
    expect(byId[ids.unlinked]).toMatchObject({ is_player: true, account_linked: false, player_color: 'white' });
    expect(byId[ids.ownLichess]).toMatchObject({ is_player: true, account_linked: true, has_session: false });
  });

  it.each([
    ['ownership=mine', ['importedSelf', 'ownLichess']],
    ['ownership=subscribed', ['followed']],
    ['source=chessdotcom', ['followed', 'unlinked']],
    ['source=import', ['importedSelf', 'importedOther']],
    ['analyzed=true', ['followed']],
    ['analyzed=false&source=lichess', ['ownLichess']],
    ['ownership=mine&source=import&limit=1&offset=0', ['importedSelf']],
  ])('filters by %s', async (query, expected) => {
    const res = await svc.call('GET', `/games?${query}`, { token });
    expect(res.status).toBe(200);
    expect(res.body.map((g: { id: string }) => g.id)).toEqual(expected.map((k) => ids[k]));
  });

  it.each([['limit=0'], ['limit=201'], ['limit=ten'], ['offset=-1'], ['analyzed=maybe'], ['ownership=everyone'], ['source=fics']])(
    'refuses the query %s',
    async (query) => {
      const res = await svc.call('GET', `/games?${query}`, { token });
      expect(res.status).toBe(422);
      expect(res.body.detail[0].loc[0]).toBe('query');
    },
  );

  it('pages through many games without gaps or repeats', async () => {
    const pager = await svc.signUp();
    const imported: string[] = [];
    for (let i = 0; i < 25; i++) {
      const day = String(1 + i).padStart(2, '0');
      imported.push((await svc.call('POST', '/games/import', { token: pager, body: { pgn: `[Date "2022.03.${day}"]\n\n1. e4 *` } })).body.id);
    }
    const pages: string[][] = [];
    for (const offset of [0, 10, 20, 30]) {
      pages.push((await svc.call('GET', `/games?limit=10&offset=${offset}`, { token: pager })).body.map((g: { id: string }) => g.id));
    }
    expect(pages.map((p) => p.length)).toEqual([10, 10, 5, 0]);
    expect(pages.flat()).toEqual([...imported].reverse());
  });

  it('finds a stored game PGN by its site id and answers 404 otherwise', async () => {
    expect((await svc.call('GET', '/games/pgn?platform=lichess&game_id=l1', { token })).body.pgn).toContain('me_on_lichess');
    expect((await svc.call('GET', '/games/pgn?platform=chessdotcom&game_id=c1&game_type=live', { token })).status).toBe(200);
    expect((await svc.call('GET', '/games/pgn?platform=lichess&game_id=nope', { token })).status).toBe(404);
    expect((await svc.call('GET', '/games/pgn?platform=lichess', { token })).status).toBe(422);
  });

  it('finds the PGN of a game added by hand by its own id, for its owner only', async () => {
    const pgn = '[White "Hand"]\n[Black "Made"]\n\n1. d4 d5 *';
    const { id } = (await svc.call('POST', '/games/import', { token, body: { pgn } })).body;
    expect((await svc.call('GET', `/games/pgn?platform=import&game_id=${id}`, { token })).body.pgn).toContain('1. d4 d5');
    const other = await svc.signUp();
    expect((await svc.call('GET', `/games/pgn?platform=import&game_id=${id}`, { token: other })).status).toBe(404);
    expect((await svc.call('GET', '/games/pgn?platform=lichess&game_id=' + id, { token })).status).toBe(404);
  });
});
