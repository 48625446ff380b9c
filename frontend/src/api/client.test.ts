import { http, HttpResponse, type JsonBodyType } from 'msw';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { api, apiRequest } from './client';

setupAppTest();

const ACCOUNTS = { email: 'a@b.c', has_password: true, has_google: false, show_onboarding_wizard: false };

function answerWith(response: () => Response) {
  const seen: Request[] = [];
  server.use(
    http.all(apiUrl('/probe'), ({ request }) => {
      seen.push(request);
      return response();
    }),
  );
  return seen;
}

const json = (status: number, body: JsonBodyType) => () => HttpResponse.json(body, { status });
const text = (status: number, body: string | null) => () => new HttpResponse(body, { status });

describe('error mapping', () => {
  it.each([
    ['detail text', json(400, { detail: 'Email already registered' }), 'Email already registered'],
    ['validation list', json(422, { detail: [{ msg: 'field required', loc: ['body'] }, { msg: 'second' }] }), 'field required'],
    ['list without msg', json(422, { detail: [{ loc: ['body'] }] }), 'Error 422'],
    ['empty list', json(422, { detail: [] }), '[]'],
    ['detail record', json(400, { detail: { code: 'x', n: 1 } }), '{"code":"x","n":1}'],
    ['detail number', json(409, { detail: 7 }), '7'],
    ['detail null', json(404, { detail: null }), 'Error 404'],
    ['no detail', json(404, { other: 1 }), 'Error 404'],
    ['HTML body', text(500, '<html>Bad Gateway</html>'), 'Error 500'],
    ['empty body', text(503, null), 'Error 503'],
    ['429 detail', json(429, { detail: 'Slow down' }), 'Slow down'],
    ['429 without body', text(429, null), "We're experiencing unusually high activity. Please try again in a moment."],
    ['429 HTML body', text(429, '<p>busy</p>'), "We're experiencing unusually high activity. Please try again in a moment."],
  ])('%s', async (_case, response, message) => {
    answerWith(response);
    await expect(apiRequest('/probe')).rejects.toThrow(new Error(message));
  });

  it('signs out on 401 without reading the body, keeping the theme', async () => {
    useAppStore.setState({ token: 'tok', userAccounts: ACCOUNTS, theme: 'light', provider: 'p' });
    answerWith(json(401, { detail: 'Not authenticated' }));
    await expect(api.get('/probe')).rejects.toThrow('Session expired — please sign in again');
    expect(useAppStore.getState()).toMatchObject({ token: null, userAccounts: null, theme: 'light', provider: 'anthropic' });
  });

  it.each([
    ['a success', json(200, { games: ['of the first account'] })],
    ['a 401', json(401, { detail: 'Not authenticated' })],
  ])('never delivers %s answered after the account signed out and another signed in', async (_case, response) => {
    let answer!: () => void;
    const held = new Promise<void>((resolve) => (answer = resolve));
    server.use(http.get(apiUrl('/probe'), async () => (await held, response())));
    useAppStore.setState({ token: 'first' });
    const request = api.get('/probe');
    useAppStore.getState().setToken('second');
    answer();
    await expect(request).rejects.toThrow('Signed out');
    expect(useAppStore.getState().token).toBe('second');
  });

  it('reports a 401 with skipSessionCheck as an ordinary refusal and stays signed in', async () => {
    useAppStore.setState({ token: 'tok', userAccounts: ACCOUNTS });
    answerWith(json(401, { detail: 'Incorrect email or password' }));
    await expect(api.post('/probe', { email: 'x' }, { skipSessionCheck: true })).rejects.toThrow(
      'Incorrect email or password',
    );
    expect(useAppStore.getState()).toMatchObject({ token: 'tok', userAccounts: ACCOUNTS });
  });
});

describe('successful answers', () => {
  it.each([
    ['204', () => new HttpResponse(null, { status: 204 })],
    ['Content-Length 0', () => new HttpResponse(null, { status: 200, headers: { 'Content-Length': '0' } })],
  ])('%s resolves with no value', async (_case, response) => {
    answerWith(response);
    await expect(apiRequest('/probe')).resolves.toBeUndefined();
  });

  it('returns the parsed JSON body', async () => {
    answerWith(json(200, { id: 's1', list: [1] }));
    await expect(api.get('/probe')).resolves.toEqual({ id: 's1', list: [1] });
  });

  it('fails when a success body is not JSON', async () => {
    answerWith(text(200, 'not json'));
    await expect(api.get('/probe')).rejects.toThrow(SyntaxError);
  });
});

describe('requests', () => {
  it('sends the JSON content type and the bearer token read at call time', async () => {
    const seen = answerWith(json(200, {}));
    useAppStore.setState({ token: 'first' });
    await api.get('/probe');
    useAppStore.setState({ token: 'second' });
    await api.delete('/probe');
    expect(seen.map((r) => [r.method, r.headers.get('content-type'), r.headers.get('authorization')])).toEqual([
      ['GET', 'application/json', 'Bearer first'],
      ['DELETE', 'application/json', 'Bearer second'],
    ]);
  });

  it('sends no authorisation at all without a token', async () => {
    const seen = answerWith(json(200, {}));
    await api.get('/probe');
    expect(seen[0].headers.has('authorization')).toBe(false);
  });

  it('lets caller headers override the content type but never the token', async () => {
    const seen = answerWith(json(200, {}));
    useAppStore.setState({ token: 'tok' });
    await apiRequest('/probe', { headers: { 'Content-Type': 'text/plain', authorization: 'Bearer forged' } });
    expect(seen[0].headers.get('content-type')).toBe('text/plain');
    expect(seen[0].headers.get('authorization')).toBe('Bearer tok');
  });

  it.each([
    ['post without body', () => api.post('/probe'), 'POST', ''],
    ['post with null body', () => api.post('/probe', null), 'POST', ''],
    ['post with body', () => api.post('/probe', { a: 1 }), 'POST', '{"a":1}'],
    ['put', () => api.put('/probe', { b: [2] }), 'PUT', '{"b":[2]}'],
    ['patch', () => api.patch('/probe', { status: 'active' }), 'PATCH', '{"status":"active"}'],
  ])('%s', async (_case, call, method, body) => {
    const seen = answerWith(json(200, {}));
    await call();
    expect(seen[0].method).toBe(method);
    expect(seen[0].headers.get('content-type')).toBe('application/json');
    expect(await seen[0].text()).toBe(body);
  });
});
