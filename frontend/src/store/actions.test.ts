import { http, HttpResponse } from 'msw';
import { ACTIVE_COACHING_SESSION_KEY, useAppStore } from '.';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import type { CoachingSession } from '../api/wire';

setupAppTest();

const ACCOUNTS = { email: 'a@b.c', has_password: true, has_google: false, show_onboarding_wizard: false };
const session = (status: 'active' | 'archived') => ({ id: 's1', status, root_fen: 'x' }) as CoachingSession;

describe('loadUserAccounts', () => {
  it('stores the profile', async () => {
    server.use(http.get(apiUrl('/auth/me'), () => HttpResponse.json(ACCOUNTS)));
    await useAppStore.getState().loadUserAccounts();
    expect(useAppStore.getState().userAccounts).toEqual(ACCOUNTS);
  });

  it('keeps the previous profile when the request fails', async () => {
    useAppStore.setState({ token: 't', userAccounts: ACCOUNTS });
    server.use(http.get(apiUrl('/auth/me'), () => HttpResponse.json({ detail: 'down' }, { status: 500 })));
    await expect(useAppStore.getState().loadUserAccounts()).resolves.toBeUndefined();
    expect(useAppStore.getState().userAccounts).toBe(ACCOUNTS);
  });
});

describe('initializeFromStorage', () => {
  const resume = vi.fn(async () => undefined);
  beforeEach(() => {
    resume.mockClear();
    useAppStore.setState({ token: 't', resumeCoachingSession: resume });
    server.use(http.get(apiUrl('/auth/me'), () => HttpResponse.json(ACCOUNTS)));
  });

  it('only loads the profile when no session is remembered', async () => {
    await useAppStore.getState().initializeFromStorage();
    expect(useAppStore.getState().userAccounts).toEqual(ACCOUNTS);
    expect(resume).not.toHaveBeenCalled();
  });

  it('resumes an active session', async () => {
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 's1');
    server.use(http.get(apiUrl('/coaching-sessions/s1'), () => HttpResponse.json(session('active'))));
    await useAppStore.getState().initializeFromStorage();
    expect(resume).toHaveBeenCalledWith(session('active'));
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBe('s1');
  });

  it.each([
    ['an archived session', () => HttpResponse.json(session('archived'))],
    ['an unknown session', () => HttpResponse.json({ detail: 'Not found' }, { status: 404 })],
  ])('forgets %s and resumes nothing', async (_case, answer) => {
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 's1');
    server.use(http.get(apiUrl('/coaching-sessions/s1'), answer));
    await useAppStore.getState().initializeFromStorage();
    expect(resume).not.toHaveBeenCalled();
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBeNull();
  });

  it('forgets the session when resuming it fails', async () => {
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 's1');
    resume.mockRejectedValueOnce(new Error('thread failed'));
    server.use(http.get(apiUrl('/coaching-sessions/s1'), () => HttpResponse.json(session('active'))));
    await expect(useAppStore.getState().initializeFromStorage()).resolves.toBeUndefined();
    expect(localStorage.getItem(ACTIVE_COACHING_SESSION_KEY)).toBeNull();
  });
});

describe('position readiness cache', () => {
  const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  const AFTER_E4_LATER = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 7 30';

  it('keys by position, ignoring the move counters, and never downgrades a full analysis', () => {
    const { setFenReadiness, getFenReadiness } = useAppStore.getState();
    expect(getFenReadiness(AFTER_E4)).toBeNull();
    setFenReadiness(AFTER_E4, 'quick_done');
    expect(getFenReadiness(AFTER_E4_LATER)).toBe('quick_done');
    setFenReadiness(AFTER_E4_LATER, 'full_done');
    setFenReadiness(AFTER_E4, 'quick_done');
    expect(getFenReadiness(AFTER_E4)).toBe('full_done');
  });

  it('replaces the cache record instead of changing it', () => {
    const before = useAppStore.getState().fenReadinessCache;
    useAppStore.getState().setFenReadiness(AFTER_E4, 'quick_done');
    expect(useAppStore.getState().fenReadinessCache).not.toBe(before);
    expect(before).toEqual({});
  });
});

describe('pending input text', () => {
  it('is filled with a question and cleared', () => {
    useAppStore.getState().populateInputWithQuestion('What about Nf3?', 'some fen');
    expect(useAppStore.getState().pendingInputText).toBe('What about Nf3?');
    useAppStore.getState().clearPendingInputText();
    expect(useAppStore.getState().pendingInputText).toBeNull();
  });
});
