import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import type { ServiceConfig, UserAccounts } from '../api/wire';
import { App } from '../shell/App';
import { MemoryRouter } from '../shell/router';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { SettingsPage } from './SettingsPage';

const { bridge } = setupAppTest();

const PASSWORD_ONLY: UserAccounts = {
  email: 'me@example.com',
  has_password: true,
  has_google: false,
  lichess_usernames: ['Magnus'],
  chessdotcom_usernames: ['Hikaru', 'Fabi'],
  show_onboarding_wizard: false,
};
const GOOGLE_ONLY: UserAccounts = { ...PASSWORD_ONLY, has_password: false, has_google: true };
const BOTH: UserAccounts = { ...PASSWORD_ONLY, has_google: true };

/** Serves GET /auth/me with `record` and records every request body by path. */
function serve(record: UserAccounts) {
  const bodies: Record<string, unknown[]> = {};
  const keep = async (path: string, request: Request) => {
    (bodies[path] ??= []).push(await request.clone().json().catch(() => null));
  };
  server.use(
    http.get(apiUrl('/auth/me'), () => HttpResponse.json(record)),
    http.put(apiUrl('/auth/me'), async ({ request }) => {
      await keep('/auth/me', request);
      return HttpResponse.json({ ...record, ...((await request.json()) as object) });
    }),
  );
  return bodies;
}

function renderPage() {
  useAppStore.setState({ token: 'tok' });
  render(
    <MemoryRouter>
      <SettingsPage />
    </MemoryRouter>,
  );
  return userEvent.setup();
}

const row = (label: string) => document.querySelector(`[data-row="${label}"]`) as HTMLElement;
const detailOf = (label: string) => row(label)?.querySelector('.settings-row__detail')?.textContent ?? null;

describe('account rows', () => {
  it.each([
    ['password only', PASSWORD_ONLY, 'email & password', { edit: true, managed: false, password: true, connect: true, disconnect: false }],
    ['Google only', GOOGLE_ONLY, 'Google', { edit: false, managed: true, password: false, connect: false, disconnect: false }],
    ['both', BOTH, 'email & Google', { edit: true, managed: false, password: true, connect: false, disconnect: true }],
  ])('an account with %s', async (_kind, record, methods, shown) => {
    serve(record);
    renderPage();
    await waitFor(() => expect(detailOf('Account')).toBe('me@example.com'));
    expect(detailOf('Sign in methods')).toBe(methods);
    expect(detailOf('Chess accounts')).toBe('Magnus +2 more');
    expect(!!screen.queryByRole('button', { name: 'Edit' })).toBe(shown.edit);
    expect(!!screen.queryByText('Managed by Google')).toBe(shown.managed);
    expect(!!row('Password')).toBe(shown.password);
    expect(!!screen.queryByRole('button', { name: 'Connect with Google' })).toBe(shown.connect);
    expect(!!screen.queryByRole('button', { name: 'Disconnect Google' })).toBe(shown.disconnect);
  });

  it('shows "Loading…" while the record is on its way and keeps the user signed in when the service is down', async () => {
    let fail: () => void = () => undefined;
    const down = new Promise<void>((resolve) => (fail = resolve));
    server.use(
      http.get(apiUrl('/auth/me'), async () => {
        await down;
        return HttpResponse.error();
      }),
    );
    renderPage();
    expect(detailOf('Chess accounts')).toBe('Loading…');
    expect(detailOf('Account')).toBe('Loading…');
    expect(screen.getByRole('switch', { name: 'Discord bot' })).toBeDisabled();
    act(() => fail());
    await waitFor(() => expect(screen.getByRole('switch', { name: 'Discord bot' })).toBeEnabled());
    expect(detailOf('Chess accounts')).toBe('Loading…');
    expect(detailOf('Account')).toBeNull();
    expect(useAppStore.getState().token).toBe('tok');
  });

  it('opens the accounts editor from the row and keeps the edits in the page', async () => {
    serve(PASSWORD_ONLY);
    server.use(
      http.post(apiUrl('/auth/platform/validate'), () => HttpResponse.json({ platform: 'lichess', username: 'DrNykterstein' })),
      http.post(apiUrl('/games/sync'), () => HttpResponse.json({})),
      http.get(apiUrl('/games'), () => HttpResponse.json([])),
    );
    const user = renderPage();
    await waitFor(() => expect(detailOf('Chess accounts')).toBe('Magnus +2 more'));
    await user.click(screen.getByRole('button', { name: /Chess accounts/ }));
    const lichess = screen.getByRole('region', { name: 'Lichess' });
    await user.type(within(lichess).getByPlaceholderText('Username'), 'drnykterstein{Enter}');
    await waitFor(() => expect(useAppStore.getState().userAccounts?.lichess_usernames).toEqual(['Magnus', 'DrNykterstein']));
    await user.click(screen.getByRole('button', { name: /Chess accounts/ }));
    expect(screen.queryByRole('region', { name: 'Lichess' })).not.toBeInTheDocument();
  });
});

describe('Discord bot switch', () => {
  it('shows on for a record without the field, saves a change and keeps the answer', async () => {
    const bodies = serve(PASSWORD_ONLY);
    const user = renderPage();
    const toggle = await screen.findByRole('switch', { name: 'Discord bot' });
    await waitFor(() => expect(toggle).toBeEnabled());
    expect(toggle).toHaveAttribute('aria-checked', 'true');
    await user.click(toggle);
    await waitFor(() => expect(toggle).toBeEnabled());
    expect(toggle).toHaveAttribute('aria-checked', 'false');
    expect(bodies['/auth/me']).toEqual([{ discord_bot_enabled: false }]);
  });

  it('turns at once and goes back when the save fails', async () => {
    serve({ ...PASSWORD_ONLY, discord_bot_enabled: false });
    let answer: (response: Response) => void = () => undefined;
    server.use(http.put(apiUrl('/auth/me'), () => new Promise<Response>((resolve) => (answer = resolve))));
    const user = renderPage();
    const toggle = await screen.findByRole('switch', { name: 'Discord bot' });
    await waitFor(() => expect(toggle).toBeEnabled());
    await user.click(toggle);
    expect(toggle).toHaveAttribute('aria-checked', 'true');
    expect(toggle).toBeDisabled();
    act(() => answer(HttpResponse.json({ detail: 'boom' }, { status: 500 })));
    await waitFor(() => expect(toggle).toHaveAttribute('aria-checked', 'false'));
    expect(toggle).toBeEnabled();
    expect(screen.queryByText('boom')).not.toBeInTheDocument();
  });
});

describe('account forms', () => {
  it.each([
    ['Edit', 'Change email', 'New email'],
    ['Change', 'Change password', 'Current password'],
  ])('"%s" opens its form with the focus in the first field, so typing replaces what it holds', async (opener, name, first) => {
    serve(PASSWORD_ONLY);
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: opener }));
    const field = within(screen.getByRole('form', { name })).getByPlaceholderText(first);
    expect(document.activeElement).toBe(field);
    await user.keyboard('new@example.com');
    expect(field).toHaveValue('new@example.com');
  });

  it.each([
    ['Edit', 'saved with Enter', 'Change email', ['new@example.com', 'pw'], '{Enter}'],
    ['Edit', 'cancelled', 'Change email', [], 'Cancel'],
    ['Change', 'saved with Enter', 'Change password', ['old password', 'new password'], '{Enter}'],
    ['Change', 'cancelled', 'Change password', [], 'Cancel'],
  ])('"%s" has the focus again once its form is %s, so the keyboard goes on from there', async (opener, _how, name, typed, close) => {
    serve(PASSWORD_ONLY);
    server.use(
      http.put(apiUrl('/auth/email'), () => HttpResponse.json({ ...PASSWORD_ONLY, email: 'new@example.com' })),
      http.put(apiUrl('/auth/password'), () => new HttpResponse(null, { status: 204 })),
    );
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: opener }));
    const form = screen.getByRole('form', { name });
    for (const [index, text] of typed.entries()) {
      const field = form.querySelectorAll('input')[index];
      await user.clear(field);
      await user.type(field, text);
    }
    if (close === 'Cancel') await user.click(within(form).getByRole('button', { name: 'Cancel' }));
    else await user.keyboard(close);
    await waitFor(() => expect(screen.queryByRole('form', { name })).not.toBeInTheDocument());
    expect(document.activeElement).toBe(screen.getByRole('button', { name: opener }));
  });
});

describe('password form', () => {
  async function openForm() {
    serve(PASSWORD_ONLY);
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: 'Change' }));
    const form = screen.getByRole('form', { name: 'Change password' });
    return { user, form, save: within(form).getByRole('button', { name: 'Save' }) };
  }

  it('enables Save only with a current password and a new one of 8 characters', async () => {
    const { user, form, save } = await openForm();
    expect(screen.queryByRole('button', { name: 'Change' })).not.toBeInTheDocument();
    await user.type(within(form).getByPlaceholderText('New password (min 8 characters)'), '1234567');
    expect(save).toBeDisabled();
    await user.type(within(form).getByPlaceholderText('Current password'), 'old password');
    expect(save).toBeDisabled();
    await user.type(within(form).getByPlaceholderText('New password (min 8 characters)'), '8');
    expect(save).toBeEnabled();
  });

  it.each([
    ['the refusal of a wrong current password', () => HttpResponse.json({ detail: 'Current password is incorrect' }, { status: 400 }), 'Current password is incorrect'],
    ['a failure without a text', () => HttpResponse.json({}, { status: 500 }), 'Error 500'],
    ['a service that is down', () => HttpResponse.error(), /./],
  ])('shows %s, keeps what was typed and stays signed in', async (_case, answer, message) => {
    server.use(http.put(apiUrl('/auth/password'), answer));
    const { user, form, save } = await openForm();
    await user.type(within(form).getByPlaceholderText('Current password'), 'wrong one');
    await user.type(within(form).getByPlaceholderText('New password (min 8 characters)'), 'new password');
    await user.click(save);
    await waitFor(() => expect(form.querySelector('.settings-message--error')?.textContent).toMatch(message));
    expect(useAppStore.getState().token).toBe('tok');
    expect(within(form).getByPlaceholderText('Current password')).toHaveValue('wrong one');
    expect(within(form).getByPlaceholderText('New password (min 8 characters)')).toHaveValue('new password');
    expect(save).toBeEnabled();
  });

  it('closes on success with "Password updated." and sends both passwords', async () => {
    const sent: unknown[] = [];
    server.use(
      http.put(apiUrl('/auth/password'), async ({ request }) => {
        sent.push(await request.json());
        return new HttpResponse(null, { status: 204 });
      }),
    );
    const { user, form, save } = await openForm();
    await user.type(within(form).getByPlaceholderText('Current password'), 'old password');
    await user.type(within(form).getByPlaceholderText('New password (min 8 characters)'), 'new password');
    await user.click(save);
    expect(await screen.findByText('Password updated.')).toHaveClass('settings-message--success');
    expect(screen.queryByRole('form', { name: 'Change password' })).not.toBeInTheDocument();
    expect(sent).toEqual([{ current_password: 'old password', new_password: 'new password' }]);
    // Opening the form again clears the message and starts empty.
    await user.click(screen.getByRole('button', { name: 'Change' }));
    expect(screen.queryByText('Password updated.')).not.toBeInTheDocument();
    expect(screen.getByPlaceholderText('Current password')).toHaveValue('');
  });
});

describe('e-mail form', () => {
  async function openForm() {
    serve(PASSWORD_ONLY);
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    const form = screen.getByRole('form', { name: 'Change email' });
    return { user, form, save: within(form).getByRole('button', { name: 'Save' }) };
  }

  it('starts with the current address and needs the password', async () => {
    const { user, form, save } = await openForm();
    expect(within(form).getByPlaceholderText('New email')).toHaveValue('me@example.com');
    expect(save).toBeDisabled();
    await user.type(within(form).getByPlaceholderText('Current password'), 'pw');
    expect(save).toBeEnabled();
    await user.clear(within(form).getByPlaceholderText('New email'));
    await user.type(within(form).getByPlaceholderText('New email'), '   ');
    expect(save).toBeDisabled();
  });

  it.each([
    ['an address already taken', () => HttpResponse.json({ detail: 'An account with this email already exists' }, { status: 409 }), 'An account with this email already exists'],
    ['a refusal without a text', () => HttpResponse.json({ detail: [{ msg: 'bad' }] }, { status: 422 }), 'Failed'],
    ['a service that is down', () => HttpResponse.error(), 'Could not connect'],
  ])('shows %s in the form and keeps what was typed', async (_case, answer, message) => {
    server.use(http.put(apiUrl('/auth/email'), answer));
    const { user, form, save } = await openForm();
    await user.type(within(form).getByPlaceholderText('Current password'), 'pw');
    await user.click(save);
    expect(await within(form).findByText(message)).toHaveClass('settings-message--error');
    expect(within(form).getByPlaceholderText('Current password')).toHaveValue('pw');
    expect(useAppStore.getState().token).toBe('tok');
  });

  it('leaves a malformed address to the service and shows its refusal', async () => {
    const sent: unknown[] = [];
    server.use(
      http.put(apiUrl('/auth/email'), async ({ request }) => {
        sent.push(await request.json());
        return HttpResponse.json({ detail: 'Enter a valid email address' }, { status: 422 });
      }),
    );
    const { user, form, save } = await openForm();
    await user.clear(within(form).getByPlaceholderText('New email'));
    await user.type(within(form).getByPlaceholderText('New email'), 'nope');
    await user.type(within(form).getByPlaceholderText('Current password'), 'pw');
    await user.click(save);
    expect(await within(form).findByText('Enter a valid email address')).toHaveClass('settings-message--error');
    expect(sent).toEqual([{ new_email: 'nope', current_password: 'pw' }]);
  });

  it('sends the trimmed address, shows the new one and updates the store', async () => {
    const sent: unknown[] = [];
    server.use(
      http.put(apiUrl('/auth/email'), async ({ request }) => {
        sent.push(await request.json());
        return HttpResponse.json({ ...PASSWORD_ONLY, email: 'new@example.com' });
      }),
    );
    const { user, form, save } = await openForm();
    await user.clear(within(form).getByPlaceholderText('New email'));
    await user.type(within(form).getByPlaceholderText('New email'), ' new@example.com ');
    await user.type(within(form).getByPlaceholderText('Current password'), 'pw');
    await user.click(save);
    expect(await screen.findByText('Email updated. Use your new address to sign in.')).toBeInTheDocument();
    expect(sent).toEqual([{ new_email: 'new@example.com', current_password: 'pw' }]);
    expect(detailOf('Account')).toBe('new@example.com');
    expect(useAppStore.getState().userAccounts?.email).toBe('new@example.com');
    expect(screen.queryByRole('form', { name: 'Change email' })).not.toBeInTheDocument();
  });
  it.each([
    ['signed out', null],
    ['given way to another account', 'token-of-b'],
  ])('an answer arriving after the account has %s leaves the store alone', async (_case, next) => {
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    server.use(
      http.put(apiUrl('/auth/email'), async () => {
        await answered;
        return HttpResponse.json({ ...PASSWORD_ONLY, email: 'new@example.com' });
      }),
    );
    const { user, form, save } = await openForm();
    await user.type(within(form).getByPlaceholderText('Current password'), 'pw');
    await user.click(save);
    act(() => useAppStore.getState().setToken(next));
    await act(async () => answer());
    await waitFor(() => expect(screen.queryByRole('button', { name: '…' })).toBeNull());
    expect(useAppStore.getState().userAccounts).toBeNull();
  });
});

describe('Google sign-in method', () => {
  it('opens the link address in the browser and shows the banner once the link completes', async () => {
    serve(PASSWORD_ONLY);
    const sources: (string | null)[] = [];
    server.use(
      http.get(apiUrl('/auth/google/authorize'), ({ request }) => {
        sources.push(new URL(request.url).searchParams.get('source'));
        return HttpResponse.json({ url: 'http://accounts.test/consent?state=s' });
      }),
    );
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: 'Connect with Google' }));
    expect(await screen.findByText('Complete the sign-in in your browser, then return to the app.')).toBeInTheDocument();
    expect(sources).toEqual(['desktop-link']);
    expect(bridge().invokes).toContainEqual({ name: 'opener:open_url', args: { url: 'http://accounts.test/consent?state=s' } });
    expect(screen.queryByText('Google account connected successfully.')).not.toBeInTheDocument();

    // The app link completes the link and reloads the record into the store.
    act(() => useAppStore.getState().setUserAccounts(BOTH));
    expect(await screen.findByText('Google account connected successfully.')).toBeInTheDocument();
    expect(screen.queryByText('Complete the sign-in in your browser, then return to the app.')).not.toBeInTheDocument();
    expect(detailOf('Sign in methods')).toBe('email & Google');
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByText('Google account connected successfully.')).not.toBeInTheDocument();
  });

  it('shows no banner for a record that gains Google without a link started here', async () => {
    serve(PASSWORD_ONLY);
    renderPage();
    await screen.findByRole('button', { name: 'Connect with Google' });
    act(() => useAppStore.getState().setUserAccounts(BOTH));
    await waitFor(() => expect(detailOf('Sign in methods')).toBe('email & Google'));
    expect(screen.queryByText('Google account connected successfully.')).not.toBeInTheDocument();
  });

  it.each([
    ['a refusal', () => HttpResponse.json({ detail: 'nope' }, { status: 503 })],
    ['a service that is down', () => HttpResponse.error()],
  ])('reports %s of the sign-in address', async (_case, answer) => {
    serve(PASSWORD_ONLY);
    server.use(http.get(apiUrl('/auth/google/authorize'), answer));
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: 'Connect with Google' }));
    expect(await screen.findByText('Could not start Google sign-in.')).toHaveClass('settings-message--error');
    expect(bridge().invokes.some((call) => call.name === 'opener:open_url')).toBe(false);
  });

  it('disconnects Google and offers to connect it again', async () => {
    serve(BOTH);
    server.use(http.delete(apiUrl('/auth/google/unlink'), () => HttpResponse.json(PASSWORD_ONLY)));
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: 'Disconnect Google' }));
    expect(await screen.findByText('Google disconnected.')).toBeInTheDocument();
    expect(detailOf('Sign in methods')).toBe('email & password');
    expect(screen.getByRole('button', { name: 'Connect with Google' })).toBeInTheDocument();
    expect(useAppStore.getState().userAccounts?.has_google).toBe(false);
  });

  it('shows why a disconnect failed', async () => {
    serve(BOTH);
    server.use(http.delete(apiUrl('/auth/google/unlink'), () => HttpResponse.json({ detail: 'Set a password first' }, { status: 400 })));
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: 'Disconnect Google' }));
    expect(await screen.findByText('Set a password first')).toHaveClass('settings-message--error');
    expect(detailOf('Sign in methods')).toBe('email & Google');
  });
});

describe('version row', () => {
  it.each([
    ['nothing known yet', null, null, false, '…', '…'],
    ['an unknown published version', '0.2.94', null, false, 'v0.2.94', '…'],
    ['a newer published version', '0.2.94', { versions: { desktop: '0.3.0' } }, false, 'v0.2.94 → v0.3.0', 'Restart to update'],
    ['the installed version published', '0.2.94', { versions: { desktop: '0.2.94' } }, false, 'v0.2.94 → v0.2.94', 'Up to date'],
    ['an update found by the updater', '0.2.94', { versions: { desktop: '0.2.94' } }, true, 'v0.2.94 → v0.2.94', 'Restart to update'],
  ])('with %s', async (_case, installed, serviceConfig, updateReady, detail, control) => {
    serve(PASSWORD_ONLY);
    if (installed) bridge().answer('app:version', installed);
    else bridge().answer('app:version', () => new Promise(() => undefined));
    useAppStore.setState({ serviceConfig: serviceConfig as ServiceConfig | null, updateReady, currentVersion: installed ?? '' });
    renderPage();
    await waitFor(() => expect(detailOf('Version')).toBe(detail));
    expect(row('Version').querySelector('.settings-row__controls')).toHaveTextContent(control);
  });

  it('shows why "Restart to update" failed and lets it be pressed again', async () => {
    serve(PASSWORD_ONLY);
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    bridge().answer('app:version', '0.2.94');
    bridge().answer('updater:check', { available: true, version: '0.3.0' });
    bridge().answer('updater:install', () => Promise.reject('Update failed: the system refused the installation (pkexec: dismissed)'));
    useAppStore.setState({ serviceConfig: { desktop_minimum_required_version: '0.0.0', versions: { desktop: '0.3.0' } }, currentVersion: '0.2.94' });
    const user = renderPage();
    await user.click(await screen.findByRole('button', { name: 'Restart to update' }));
    expect(await screen.findByText('Update failed: the system refused the installation (pkexec: dismissed)')).toHaveClass('settings-message--error');
    expect(screen.getByRole('button', { name: 'Restart to update' })).toBeEnabled();
    quiet.mockRestore();
  });

  it('drops a failed update once the installed version is the published one', async () => {
    serve(PASSWORD_ONLY);
    bridge().answer('app:version', '0.2.94');
    const failure = 'Update check failed: this build has no update signing key';
    useAppStore.setState({ serviceConfig: { desktop_minimum_required_version: '0.0.0', versions: { desktop: '0.2.94' } }, currentVersion: '0.2.94', updateError: failure });
    renderPage();
    await waitFor(() => expect(row('Version').querySelector('.settings-row__controls')).toHaveTextContent('Up to date'));
    expect(screen.queryByText(failure)).not.toBeInTheDocument();
  });
});

describe('foot of the page', () => {
  it.each([
    ['Privacy ↗', 'http://site.test/privacy'],
    ['Terms ↗', 'http://site.test/terms'],
  ])('%s opens the public site in the browser', async (label, url) => {
    serve(PASSWORD_ONLY);
    const user = renderPage();
    await user.click(screen.getByRole('button', { name: label }));
    expect(bridge().invokes).toContainEqual({ name: 'opener:open_url', args: { url } });
  });

  it('signs out', async () => {
    serve(PASSWORD_ONLY);
    const user = renderPage();
    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(useAppStore.getState().token).toBeNull();
  });
});

describe('visits', () => {
  it('starts afresh on every click of "Settings": forms closed, record fetched again', async () => {
    let fetches = 0;
    server.use(
      http.get(apiUrl('/auth/me'), () => {
        fetches += 1;
        return HttpResponse.json(PASSWORD_ONLY);
      }),
      http.get(apiUrl('/auth/config'), () => HttpResponse.json({ versions: { desktop: '0.2.94' } })),
      http.post(apiUrl('/games/sync'), () => HttpResponse.json({})),
      http.get(apiUrl('/games'), () => HttpResponse.json([])),
    );
    bridge().answer('app:version', '0.2.94');
    useAppStore.setState({ token: 'tok' });
    render(
      <MemoryRouter>
        <App />
      </MemoryRouter>,
    );
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(await screen.findByRole('button', { name: 'Change' }));
    expect(screen.getByRole('form', { name: 'Change password' })).toBeInTheDocument();
    const before = fetches;
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.queryByRole('form', { name: 'Change password' })).not.toBeInTheDocument();
    await waitFor(() => expect(fetches).toBe(before + 1));
  });
});
