import { http, HttpResponse } from 'msw';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { googleAuthorizeUrl, sendMessageFeedback } from './direct';
import { createConversation, getGamePgn, listGames, login, syncGames } from './endpoints';

setupAppTest();

function record(method: 'get' | 'post' | 'delete', path: string, response: () => Response = () => HttpResponse.json({})) {
  const seen: Request[] = [];
  server.use(
    http[method](apiUrl(path), ({ request }) => {
      seen.push(request);
      return response();
    }),
  );
  return seen;
}

const queryOf = (request: Request) => new URL(request.url).search;

describe('query strings', () => {
  it.each([
    ['only the given keys', { limit: 5, ownership: 'mine' as const }, '?limit=5&ownership=mine'],
    [
      'the fixed key order',
      { ownership: 'subscribed' as const, analyzed: 'false' as const, source: 'lichess' as const, offset: 40, limit: 20 },
      '?limit=20&offset=40&source=lichess&analyzed=false&ownership=subscribed',
    ],
    ['nothing given', {}, ''],
  ])('GET /games with %s', async (_case, query, expected) => {
    const seen = record('get', '/games', () => HttpResponse.json([]));
    await listGames(query);
    expect(queryOf(seen[0])).toBe(expected);
  });

  it.each([
    ['with a game type', 'daily', '?platform=chessdotcom&game_id=daily%3A123+4&game_type=daily'],
    ['without one', null, '?platform=chessdotcom&game_id=daily%3A123+4'],
  ])('GET /games/pgn %s', async (_case, gameType, expected) => {
    const seen = record('get', '/games/pgn', () => HttpResponse.json({ pgn: '' }));
    await getGamePgn('chessdotcom', 'daily:123 4', gameType);
    expect(queryOf(seen[0])).toBe(expected);
  });
});

describe('wrappers', () => {
  it('returns only the conversation id of a new thread', async () => {
    record('post', '/coaching-sessions/s1/conversations', () => HttpResponse.json({ conversation_id: 'c9', extra: 1 }));
    await expect(createConversation('s1')).resolves.toBe('c9');
  });

  it('asks for 200 games per synchronisation', async () => {
    const seen = record('post', '/games/sync');
    await syncGames('lichess', 'alice');
    expect(await seen[0].json()).toEqual({ platform: 'lichess', username: 'alice', limit: 200 });
  });

  it('does not sign out when the password is wrong', async () => {
    useAppStore.setState({ token: 'old' });
    record('post', '/auth/login', () => HttpResponse.json({ detail: 'Incorrect email or password' }, { status: 401 }));
    await expect(login('a@b.c', 'bad')).rejects.toThrow('Incorrect email or password');
    expect(useAppStore.getState().token).toBe('old');
  });
});

describe('direct calls', () => {
  it.each([
    ['rating with note', 'up' as const, 'clear', 'POST', '{"rating":"up","note":"clear"}'],
    ['rating with empty note', 'down' as const, '', 'POST', '{"rating":"down"}'],
    ['withdrawn rating', null, undefined, 'DELETE', ''],
  ])('feedback: %s', async (_case, rating, note, method, body) => {
    useAppStore.setState({ token: 'tok' });
    const seen: Request[] = [];
    server.use(
      http.all(apiUrl('/chat/messages/m1/feedback'), ({ request }) => {
        seen.push(request);
        return HttpResponse.json({});
      }),
    );
    await sendMessageFeedback('m1', rating, note);
    expect([seen[0].method, await seen[0].text(), seen[0].headers.get('authorization')]).toEqual([
      method,
      body,
      'Bearer tok',
    ]);
  });

  it.each([
    ['up' as const, 'feedback: 404'],
    [null, 'feedback delete: 404'],
  ])('feedback %s failing with 404 reports its own text and never signs out', async (rating, message) => {
    useAppStore.setState({ token: 'tok' });
    server.use(http.all(apiUrl('/chat/messages/m1/feedback'), () => new HttpResponse(null, { status: 404 })));
    await expect(sendMessageFeedback('m1', rating)).rejects.toThrow(message);
    server.use(http.all(apiUrl('/chat/messages/m1/feedback'), () => new HttpResponse(null, { status: 401 })));
    await expect(sendMessageFeedback('m1', rating)).rejects.toThrow();
    expect(useAppStore.getState().token).toBe('tok');
  });

  it('starts Google sign-in without any header', async () => {
    useAppStore.setState({ token: 'tok' });
    const seen = record('get', '/auth/google/authorize', () => HttpResponse.json({ url: 'https://accounts.test/o' }));
    await expect(googleAuthorizeUrl('desktop')).resolves.toBe('https://accounts.test/o');
    expect(queryOf(seen[0])).toBe('?source=desktop');
    expect([...seen[0].headers.keys()].filter((name) => ['authorization', 'content-type'].includes(name))).toEqual([]);
  });
});
