import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import type { UserAccounts } from '../api/wire';
import { ACTIVE_COACHING_SESSION_KEY, useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { App } from './App';
import { MemoryRouter } from './router';

const { bridge } = setupAppTest();

const ACCOUNTS: UserAccounts = {
  email: 'a@b.c',
  has_password: true,
  has_google: false,
  show_onboarding_wizard: false,
  lichess_usernames: ['lich1', 'lich2'],
  chessdotcom_usernames: ['cdc1'],
};

function serveProfile(profile: () => Response = () => HttpResponse.json(ACCOUNTS)) {
  const requests: string[] = [];
  server.use(
    http.get(apiUrl('/auth/me'), () => (requests.push('/auth/me'), profile())),
    http.get(apiUrl('/coaching-sessions/:id'), ({ params }) => (requests.push(`/coaching-sessions/${params.id}`), HttpResponse.json({ id: params.id, status: 'archived' }))),
    http.get(apiUrl('/games'), () => HttpResponse.json([])),
    http.post(apiUrl('/games/sync'), () => HttpResponse.json({})),
  );
  return requests;
}

const renderApp = () =>
  render(
    <MemoryRouter>
      <App />
    </MemoryRouter>,
  );
const root = document.documentElement;

describe('gate', () => {
  it('shows the sign-in screen in the dark theme on a first start', () => {
    renderApp();
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeInTheDocument();
    expect(screen.queryByRole('navigation')).not.toBeInTheDocument();
    expect(root.getAttribute('data-theme')).toBe('dark');
    expect(root.getAttribute('data-app-ready')).toBe('true');
  });

  it('applies a stored light theme at start and follows the toggle', async () => {
    useAppStore.setState({ theme: 'light' });
    renderApp();
    expect(root.getAttribute('data-theme')).toBe('light');
    await userEvent.click(screen.getByRole('button', { name: 'Toggle theme' }));
    expect(root.getAttribute('data-theme')).toBe('dark');
  });

  it('draws the signed-in layout at once with a stored token, with the library as first page', async () => {
    serveProfile();
    useAppStore.setState({ token: 'stored' });
    renderApp();
    expect(screen.getByRole('button', { name: 'Game Review' })).toHaveAttribute('aria-current', 'page');
    expect(screen.getByRole('button', { name: 'Settings' })).not.toHaveAttribute('aria-current');
    expect(screen.getByRole('heading', { name: 'Your games' })).toBeInTheDocument();
    expect(screen.queryByTitle('Back to your game library')).not.toBeInTheDocument();
    await waitFor(() => expect(useAppStore.getState().userAccounts).toEqual(ACCOUNTS));
  });

  it('falls back to the sign-in screen when the stored token is refused', async () => {
    serveProfile(() => HttpResponse.json({ detail: 'Not authenticated' }, { status: 401 }));
    useAppStore.setState({ token: 'revoked' });
    renderApp();
    expect(await screen.findByRole('button', { name: 'Sign in' })).toBeInTheDocument();
    expect(useAppStore.getState().token).toBeNull();
  });
});

describe('start-up effects', () => {
  it('restores the remembered session only when started with a token', async () => {
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 's1');
    const requests = serveProfile();
    useAppStore.setState({ token: 'stored' });
    renderApp();
    await waitFor(() => expect(requests).toContain('/coaching-sessions/s1'));
    // Restore and profile effect each load the profile.
    expect(requests.filter((path) => path === '/auth/me')).toHaveLength(2);
  });

  it('does not restore a session after a later sign-in', async () => {
    localStorage.setItem(ACTIVE_COACHING_SESSION_KEY, 's1');
    const requests = serveProfile();
    renderApp();
    act(() => useAppStore.getState().setToken('fresh'));
    await waitFor(() => expect(useAppStore.getState().userAccounts).toEqual(ACCOUNTS));
    expect(requests).toEqual(['/auth/me']);
  });

  it('starts one synchronisation per own username after sign-in, Lichess first', async () => {
    serveProfile();
    const sync = vi.fn(() => new Promise<never>(() => undefined));
    useAppStore.setState({ syncPlatformGames: sync });
    renderApp();
    act(() => useAppStore.getState().setToken('fresh'));
    await waitFor(() => expect(sync).toHaveBeenCalledTimes(3));
    expect(sync.mock.calls).toEqual([
      ['lichess', 'lich1'],
      ['lichess', 'lich2'],
      ['chessdotcom', 'cdc1'],
    ]);
  });

  it('starts no synchronisation without a profile and ignores failing ones', async () => {
    serveProfile(() => HttpResponse.json({ detail: 'down' }, { status: 500 }));
    const sync = vi.fn(async () => {
      throw new Error('sync failed');
    });
    useAppStore.setState({ token: 'stored', syncPlatformGames: sync });
    renderApp();
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(sync).not.toHaveBeenCalled();
  });

  it('asks for a profile it could not load again when the window is focused, then synchronises', async () => {
    let reachable = false;
    const requests = serveProfile(() => (reachable ? HttpResponse.json(ACCOUNTS) : HttpResponse.error()));
    const sync = vi.fn(() => new Promise<never>(() => undefined));
    useAppStore.setState({ token: 'stored', syncPlatformGames: sync });
    renderApp();
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(useAppStore.getState().userAccounts).toBeNull();
    const asked = () => requests.filter((r) => r === '/auth/me').length;
    const askedAtStart = asked();
    expect(askedAtStart).toBeGreaterThan(0);

    reachable = true;
    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(sync).toHaveBeenCalledTimes(3));
    expect(useAppStore.getState().userAccounts).toEqual(ACCOUNTS);

    // Once the profile is in, focusing the window asks for nothing more.
    act(() => void window.dispatchEvent(new Event('focus')));
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(asked()).toBe(askedAtStart + 1);
    expect(sync).toHaveBeenCalledTimes(3);
  });

  it('registers the deep-link listeners while mounted', async () => {
    const view = renderApp();
    await waitFor(() => expect(bridge().listening().sort()).toEqual(['deep-link-analyze', 'deep-link-auth']));
    view.unmount();
    await waitFor(() => expect(bridge().listening()).toEqual([]));
  });
});

describe('navigation', () => {
  it('highlights Settings and rebuilds the settings page on every visit', async () => {
    serveProfile();
    useAppStore.setState({ token: 'stored' });
    renderApp();
    await userEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('button', { name: 'Settings' })).toHaveAttribute('aria-current', 'page');
    const firstVisit = await screen.findByRole('button', { name: 'Sign out' });
    await userEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('button', { name: 'Sign out' })).not.toBe(firstVisit);
    await userEvent.click(screen.getByRole('button', { name: 'Game Review' }));
    expect(screen.getByRole('heading', { name: 'Your games' })).toBeInTheDocument();
  });

  it('lands the next account on the library after signing out from Settings', async () => {
    serveProfile();
    useAppStore.setState({ token: 'first' });
    renderApp();
    await userEvent.click(screen.getByRole('button', { name: 'Settings' }));
    await userEvent.click(await screen.findByRole('button', { name: 'Sign out' }));
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeInTheDocument();

    act(() => useAppStore.getState().setToken('second'));
    expect(screen.getByRole('button', { name: 'Game Review' })).toHaveAttribute('aria-current', 'page');
    expect(screen.getByRole('heading', { name: 'Your games' })).toBeInTheDocument();
  });

  it('shows the workspace while a coaching session is open', async () => {
    serveProfile();
    useAppStore.setState({ token: 'stored', coachingSessionId: 's1' });
    renderApp();
    expect(screen.getByTitle('Back to your game library')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Game Review' })).toHaveAttribute('aria-current', 'page');
  });
});
