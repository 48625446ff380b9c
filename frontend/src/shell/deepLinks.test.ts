import { waitFor } from '@testing-library/react';
import { http, HttpResponse } from 'msw';
import type { CoachingSession } from '../api/wire';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { GOOGLE_LINK_INTENT_MS, markGoogleLinkStarted } from '../auth/googleLinkIntent';
import { registerDeepLinkListeners } from './deepLinks';

const { bridge } = setupAppTest();

const ACCOUNTS = { email: 'a@b.c', has_password: true, has_google: true, show_onboarding_wizard: false };
const SESSION = { id: 's1', status: 'active', root_fen: 'x' } as CoachingSession;
const FEN = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

let navigate: ReturnType<typeof vi.fn>;
let stop: () => void;
const resume = vi.fn(async () => undefined);
const create = vi.fn(async () => undefined);

beforeEach(() => {
  resume.mockClear();
  create.mockClear();
  navigate = vi.fn();
  useAppStore.setState({ resumeCoachingSession: resume, createManualSession: create });
  stop = registerDeepLinkListeners(navigate);
});
afterEach(() => stop());

describe('deep-link-analyze', () => {
  it('resumes a session and ignores the position of the same link', async () => {
    server.use(http.get(apiUrl('/coaching-sessions/s1'), () => HttpResponse.json(SESSION)));
    bridge().fire('deep-link-analyze', `orvalis://open?fen=${encodeURIComponent(FEN)}&session=s1`);
    await waitFor(() => expect(navigate).toHaveBeenCalledWith('/'));
    expect(resume).toHaveBeenCalledWith(SESSION);
    expect(create).not.toHaveBeenCalled();
  });

  it.each([
    ['with a PGN', `orvalis://analyze?fen=${encodeURIComponent(FEN)}&pgn=1.%20e4%20*`, '1. e4 *'],
    ['without a PGN', `orvalis://analyze?fen=${encodeURIComponent(FEN)}`, null],
  ])('opens a new session on a position %s', async (_case, link, pgn) => {
    bridge().fire('deep-link-analyze', link);
    await waitFor(() => expect(navigate).toHaveBeenCalledWith('/'));
    expect(create).toHaveBeenCalledWith({ fen: FEN, pgn, name: null });
  });

  it.each([
    ['an unknown session', 'orvalis://open?session=gone'],
    ['a link without session or position', 'orvalis://open?fen=&session='],
    ['a malformed link', 'not a link'],
  ])('does nothing for %s', async (_case, link) => {
    server.use(http.get(apiUrl('/coaching-sessions/gone'), () => HttpResponse.json({ detail: 'Not found' }, { status: 404 })));
    bridge().fire('deep-link-analyze', link);
    await settle();
    expect([navigate, resume, create].map((fn) => fn.mock.calls.length)).toEqual([0, 0, 0]);
  });

  it('does not navigate when creating the session fails', async () => {
    create.mockRejectedValueOnce(new Error('import failed'));
    bridge().fire('deep-link-analyze', `orvalis://x?fen=${encodeURIComponent(FEN)}`);
    await settle();
    expect(navigate).not.toHaveBeenCalled();
  });
});

describe('deep-link-auth', () => {
  it('replaces the token and reloads the profile even when already signed in', async () => {
    useAppStore.setState({ token: 'old', userAccounts: { ...ACCOUNTS, email: 'old@b.c' } });
    const bearers: (string | null)[] = [];
    server.use(
      http.get(apiUrl('/auth/me'), ({ request }) => {
        bearers.push(request.headers.get('authorization'));
        return HttpResponse.json(ACCOUNTS);
      }),
    );
    bridge().fire('deep-link-auth', 'orvalis://auth?token=new%2Btoken');
    await waitFor(() => expect(useAppStore.getState().userAccounts).toEqual(ACCOUNTS));
    expect(useAppStore.getState().token).toBe('new+token');
    expect(bearers).toEqual(['Bearer new+token']);
  });

  const recordLinkCalls = () => {
    const calls: string[] = [];
    server.use(
      http.post(apiUrl('/auth/google/link/complete'), async ({ request }) => {
        calls.push(`${request.headers.get('authorization')} ${await request.text()}`);
        return new HttpResponse(null, { status: 204 });
      }),
      http.get(apiUrl('/auth/me'), () => (calls.push('me'), HttpResponse.json(ACCOUNTS))),
    );
    return calls;
  };

  it('completes a Google link this account started, with its token, then reloads the profile', async () => {
    useAppStore.setState({ token: 'session' });
    markGoogleLinkStarted('session');
    const calls = recordLinkCalls();
    bridge().fire('deep-link-auth', 'orvalis://auth-link?token=jwt1');
    await waitFor(() => expect(calls).toEqual(['Bearer session {"google_jwt":"jwt1"}', 'me']));
    expect(useAppStore.getState().token).toBe('session');

    // The start is used up: the same link again, or another one, does nothing.
    bridge().fire('deep-link-auth', 'orvalis://auth-link?token=jwt2');
    await settle();
    expect(calls).toHaveLength(2);
  });

  it.each([
    ['nobody started a link', null, 0],
    ['another account started it', 'other-session', 0],
    ['it was started too long ago', 'session', GOOGLE_LINK_INTENT_MS + 1],
  ])('drops a Google link when %s', async (_case, startedBy, age) => {
    useAppStore.setState({ token: 'session' });
    if (startedBy) markGoogleLinkStarted(startedBy, Date.now() - age);
    const calls = recordLinkCalls();
    bridge().fire('deep-link-auth', 'orvalis://auth-link?token=jwt1');
    await settle();
    expect(calls).toEqual([]);
    expect(useAppStore.getState().token).toBe('session');
  });

  it.each([
    ['no token', 'orvalis://auth?other=1'],
    ['an empty token', 'orvalis://auth?token='],
    ['another host word', 'orvalis://authx?token=t'],
  ])('ignores an auth link with %s', async (_case, link) => {
    useAppStore.setState({ token: 'kept' });
    bridge().fire('deep-link-auth', link);
    await settle();
    expect(useAppStore.getState().token).toBe('kept');
  });

  it('swallows a failing link completion', async () => {
    useAppStore.setState({ token: 'session' });
    markGoogleLinkStarted('session');
    server.use(http.post(apiUrl('/auth/google/link/complete'), () => HttpResponse.json({ detail: 'bad' }, { status: 400 })));
    bridge().fire('deep-link-auth', 'orvalis://auth-link?token=jwt1');
    await settle();
    expect(useAppStore.getState().token).toBe('session');
  });
});

it('removes both listeners', async () => {
  await settle();
  expect(bridge().listening().sort()).toEqual(['deep-link-analyze', 'deep-link-auth']);
  stop();
  await settle();
  expect(bridge().listening()).toEqual([]);
});
