import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import { App } from '../shell/App';
import { MemoryRouter } from '../shell/router';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';

const { bridge } = setupAppTest();

const UPDATE = { available: true, version: '0.3.0', currentVersion: '0.2.94', date: '2026-12-01', body: 'Notes' };

function serveConfig(...answers: (() => Response)[]) {
  let calls = 0;
  server.use(http.get(apiUrl('/auth/config'), () => answers[Math.min(calls++, answers.length - 1)]()));
  return () => calls;
}

const config = (minimum: string, desktop?: string) => () =>
  HttpResponse.json({ desktop_minimum_required_version: minimum, versions: desktop ? { desktop } : {} });

function signIn() {
  server.use(
    http.get(apiUrl('/auth/me'), () => HttpResponse.json({ email: 'a@b.c', lichess_usernames: [], chessdotcom_usernames: [] })),
    http.get(apiUrl('/games'), () => HttpResponse.json([])),
    http.all(apiUrl('/*'), () => HttpResponse.json({ detail: 'Not Found' }, { status: 404 })),
  );
  useAppStore.setState({ token: 'stored' });
}

const renderApp = () =>
  render(
    <MemoryRouter>
      <App />
    </MemoryRouter>,
  );

const invoked = (name: string) => bridge().invokes.filter((call) => call.name === name).length;

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  bridge().answer('app:version', '0.2.94');
});
afterEach(() => consoleError.mockRestore());

describe('start-up and focus', () => {
  it('asks for the version, checks for an update and reads the configuration, then again on every focus', async () => {
    const configCalls = serveConfig(config('0.0.0', '0.2.100'));
    renderApp();
    await waitFor(() => expect(useAppStore.getState().serviceConfig).not.toBeNull());
    expect(invoked('app:version')).toBe(1);
    expect(invoked('updater:check')).toBe(1);
    expect(useAppStore.getState().currentVersion).toBe('0.2.94');

    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(configCalls()).toBe(2));
    expect(invoked('updater:check')).toBe(2);
    expect(invoked('app:version')).toBe(1);
  });

  it('keeps the last configuration when a later answer is not JSON', async () => {
    serveConfig(config('0.3.0'), () => new HttpResponse('<h1>Bad gateway</h1>', { status: 502 }), config('0.0.0'));
    renderApp();
    expect(await screen.findByText('Update required')).toBeInTheDocument();
    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(invoked('updater:check')).toBe(2));
    expect(screen.getByText('Update required')).toBeInTheDocument();
    act(() => void window.dispatchEvent(new Event('focus')));
    expect(await screen.findByRole('button', { name: 'Sign in' })).toBeInTheDocument();
  });
});

describe('update required screen', () => {
  it('replaces the sign-in screen when the running version is below the minimum', async () => {
    serveConfig(config('0.3.0'));
    renderApp();
    expect(await screen.findByText('Update required')).toBeInTheDocument();
    expect(screen.getByText('A new version is required to continue using the app.')).toBeInTheDocument();
    expect(screen.getByText('v0.2.94')).toBeInTheDocument();
    expect(screen.getByText('v0.3.0')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Sign in' })).not.toBeInTheDocument();
  });

  it('also replaces the signed-in layout', async () => {
    signIn();
    serveConfig(config('0.3.0'));
    renderApp();
    expect(await screen.findByText('Update required')).toBeInTheDocument();
    expect(screen.queryByRole('navigation')).not.toBeInTheDocument();
  });

  it('is busy while updating and usable again after a failure', async () => {
    serveConfig(config('0.3.0'));
    let failInstall: (reason: string) => void = () => undefined;
    bridge().answer('updater:check', UPDATE);
    bridge().answer('updater:install', () => new Promise((_, reject) => (failInstall = reject)));
    renderApp();
    await userEvent.click(await screen.findByRole('button', { name: 'Update app' }));
    expect(screen.getByRole('button', { name: 'Downloading update…' })).toBeDisabled();
    await waitFor(() => expect(invoked('updater:install')).toBe(1));
    await act(async () => failInstall('Update failed: signature check failed'));
    expect(await screen.findByRole('button', { name: 'Update app' })).toBeEnabled();
    expect(screen.getByRole('alert')).toHaveTextContent('Update failed: signature check failed');
    expect(invoked('process:restart')).toBe(0);

    // A second try clears the reason while it runs.
    await userEvent.click(screen.getByRole('button', { name: 'Update app' }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(consoleError).toHaveBeenCalled();
  });
});

describe('update banner', () => {
  it('appears when the updater offers an update, and updates and restarts', async () => {
    signIn();
    bridge().answer('updater:check', UPDATE);
    renderApp();
    expect(await screen.findByText(/New update available\./)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Update and restart app' }));
    await waitFor(() => expect(invoked('process:restart')).toBe(1));
    expect(bridge().invokes.map((call) => call.name).filter((name) => name.startsWith('updater:') || name === 'process:restart'))
      .toEqual(['updater:check', 'updater:check', 'updater:install', 'process:restart']);
    expect(screen.getByRole('button', { name: 'Downloading…' })).toBeDisabled();
  });

  it.each([
    ['the updater no longer offers the update', null, undefined, 'No update could be found to install. Please try again later.'],
    ['the new check fails', () => Promise.reject('update check failed: https://example/latest.json: timed out'), undefined, 'Update check failed: https://example/latest.json: timed out'],
    ['installing fails', UPDATE, () => Promise.reject('Update failed: download cut'), 'Update failed: download cut'],
    ['the host rejects without a reason', UPDATE, () => Promise.reject(''), 'The update failed.'],
  ])('shows why and returns to its button when %s', async (_case, secondCheck, install, reason) => {
    signIn();
    bridge().answer('updater:check', UPDATE);
    if (install) bridge().answer('updater:install', install);
    renderApp();
    await screen.findByText(/New update available\./);
    bridge().answer('updater:check', secondCheck);
    await userEvent.click(screen.getByRole('button', { name: 'Update and restart app' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(reason);
    expect(screen.getByRole('button', { name: 'Update and restart app' })).toBeEnabled();
    expect(invoked('process:restart')).toBe(0);
  });

  it('stays hidden once dismissed, and no further checks run', async () => {
    signIn();
    bridge().answer('updater:check', UPDATE);
    renderApp();
    await screen.findByText(/New update available\./);
    await userEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText(/New update available\./)).not.toBeInTheDocument();
    act(() => void window.dispatchEvent(new Event('focus')));
    await act(async () => undefined);
    expect(invoked('updater:check')).toBe(1);
    expect(screen.queryByText(/New update available\./)).not.toBeInTheDocument();

    // For the rest of the run: signing out and in again does not bring it back.
    act(() => useAppStore.getState().logout());
    act(() => useAppStore.getState().setToken('again'));
    await screen.findByRole('button', { name: 'Settings' });
    expect(screen.queryByText(/New update available\./)).not.toBeInTheDocument();
  });

  it('is not shown when the check fails', async () => {
    signIn();
    bridge().answer('updater:check', () => Promise.reject('update check failed: offline'));
    renderApp();
    await waitFor(() => expect(consoleError).toHaveBeenCalled());
    expect(screen.queryByText(/New update available\./)).not.toBeInTheDocument();
  });
});
