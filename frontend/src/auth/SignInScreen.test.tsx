import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import { App } from '../shell/App';
import { MemoryRouter } from '../shell/router';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { GOOGLE_WAIT_MS } from './SignInScreen';

const { bridge } = setupAppTest();

// The update check at start also talks to the host; these tests look at the browser only.
const openerCalls = () => bridge().invokes.filter((call) => call.name.startsWith('opener:'));

const ACCOUNTS = { email: 'a@b.c', has_password: true, has_google: false, show_onboarding_wizard: false };

function renderSignIn() {
  render(
    <MemoryRouter>
      <App />
    </MemoryRouter>,
  );
  return userEvent.setup();
}

async function fillAndSubmit(user: ReturnType<typeof userEvent.setup>, submit = 'Sign in') {
  await user.type(screen.getByPlaceholderText('Email'), 'a@b.c');
  await user.type(screen.getByPlaceholderText('Password'), 'secret');
  await user.click(screen.getByRole('button', { name: submit }));
}

describe('e-mail sign-in', () => {
  it.each([
    ['at start', () => undefined],
    [
      'after signing out',
      () => {
        server.use(
          http.get(apiUrl('/auth/me'), () => HttpResponse.json(ACCOUNTS)),
          http.get(apiUrl('/games'), () => HttpResponse.json([])),
        );
        useAppStore.setState({ token: 'signed-in' });
        return () => useAppStore.getState().logout();
      },
    ],
  ])('takes typing in the e-mail field %s', async (_case, prepare) => {
    const signOut = prepare();
    const user = renderSignIn();
    if (signOut) {
      await screen.findByRole('button', { name: 'Settings' });
      act(signOut);
    }
    const email = await screen.findByPlaceholderText('Email');
    expect(document.activeElement).toBe(email);
    await user.keyboard('a@b.c');
    expect(email).toHaveValue('a@b.c');
  });

  it('stores the token, shows the signed-in layout and loads the profile', async () => {
    const bodies: unknown[] = [];
    server.use(
      http.post(apiUrl('/auth/login'), async ({ request }) => {
        bodies.push(await request.json());
        return HttpResponse.json({ access_token: 'tok1', token_type: 'bearer' });
      }),
      http.get(apiUrl('/auth/me'), () => HttpResponse.json(ACCOUNTS)),
    );
    const user = renderSignIn();
    expect(screen.getByText('Sign in to your account')).toBeInTheDocument();
    await fillAndSubmit(user);
    expect(await screen.findByRole('button', { name: 'Game Review' })).toHaveAttribute('aria-current', 'page');
    expect(bodies).toEqual([{ email: 'a@b.c', password: 'secret' }]);
    expect(useAppStore.getState().token).toBe('tok1');
    await waitFor(() => expect(useAppStore.getState().userAccounts).toEqual(ACCOUNTS));
  });

  it.each([
    ['a wrong password', () => HttpResponse.json({ detail: 'Incorrect email or password' }, { status: 401 }), 'Incorrect email or password'],
    ['a failure without a message', () => HttpResponse.json({ detail: '' }, { status: 400 }), 'Login failed'],
    ['an unreachable service', () => HttpResponse.error(), 'Failed to fetch'],
  ])('shows %s under the fields and stays signed out', async (_case, answer, message) => {
    server.use(http.post(apiUrl('/auth/login'), answer));
    const user = renderSignIn();
    await fillAndSubmit(user);
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(screen.queryByText('Session expired — please sign in again')).not.toBeInTheDocument();
    expect(useAppStore.getState().token).toBeNull();
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeEnabled();
  });

  it('shows "…" and disables both buttons while submitting', async () => {
    let answer: (response: Response) => void = () => undefined;
    server.use(http.post(apiUrl('/auth/login'), () => new Promise<Response>((resolve) => (answer = resolve))));
    const user = renderSignIn();
    await fillAndSubmit(user);
    expect(screen.getByRole('button', { name: '…' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Continue with Google' })).toBeDisabled();
    answer(HttpResponse.json({ detail: 'nope' }, { status: 400 }));
    expect(await screen.findByRole('button', { name: 'Sign in' })).toBeEnabled();
  });
});

describe('registration mode', () => {
  it('switches texts, clears the error and keeps what was typed', async () => {
    server.use(http.post(apiUrl('/auth/login'), () => HttpResponse.json({ detail: 'Incorrect email or password' }, { status: 401 })));
    const user = renderSignIn();
    await fillAndSubmit(user);
    await screen.findByRole('alert');
    await user.click(screen.getByRole('button', { name: 'Create one' }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByText('Create your account')).toBeInTheDocument();
    expect(screen.getByText('Already have an account?')).toBeInTheDocument();
    expect(screen.getByPlaceholderText('Email')).toHaveValue('a@b.c');
    expect(screen.getByPlaceholderText('Password')).toHaveValue('secret');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(screen.getByRole('button', { name: 'Create one' })).toBeInTheDocument();
  });

  it('registers and shows a refusal while staying in registration mode', async () => {
    server.use(http.post(apiUrl('/auth/register'), () => HttpResponse.json({ detail: 'Email already registered' }, { status: 400 })));
    const user = renderSignIn();
    await user.click(screen.getByRole('button', { name: 'Create one' }));
    await fillAndSubmit(user, 'Create account');
    expect(await screen.findByRole('alert')).toHaveTextContent('Email already registered');
    expect(screen.getByRole('button', { name: 'Create account' })).toBeEnabled();
  });
});

describe('Google sign-in', () => {
  it.each([
    ['a bad status', () => HttpResponse.json({ url: 'https://x' }, { status: 503 })],
    ['no answer', () => HttpResponse.error()],
    ['a body that is not JSON', () => new HttpResponse('<html>', { status: 200 })],
  ])('reports %s and becomes usable again', async (_case, answer) => {
    server.use(http.get(apiUrl('/auth/google/authorize'), answer));
    const user = renderSignIn();
    await user.click(screen.getByRole('button', { name: 'Continue with Google' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not start Google sign-in. Please try again.');
    expect(screen.getByRole('button', { name: 'Continue with Google' })).toBeEnabled();
    expect(openerCalls()).toEqual([]);
  });

  it('opens the address in the browser and keeps "Opening Google…" until a token arrives', async () => {
    server.use(
      http.get(apiUrl('/auth/google/authorize'), () => HttpResponse.json({ url: 'https://accounts.test/auth?x=1' })),
      http.get(apiUrl('/auth/me'), () => HttpResponse.json(ACCOUNTS)),
    );
    const user = renderSignIn();
    await user.click(screen.getByRole('button', { name: 'Continue with Google' }));
    expect(await screen.findByRole('button', { name: 'Opening Google…' })).toBeDisabled();
    expect(openerCalls()).toEqual([{ name: 'opener:open_url', args: { url: 'https://accounts.test/auth?x=1' } }]);
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeEnabled();
    act(() => bridge().fire('deep-link-auth', 'orvalis://auth?token=g1'));
    expect(await screen.findByRole('navigation')).toBeInTheDocument();
    expect(useAppStore.getState().token).toBe('g1');
  });

  describe('can be started again', () => {
    const authorizeCalls = () => {
      let calls = 0;
      server.use(http.get(apiUrl('/auth/google/authorize'), () => (calls++, HttpResponse.json({ url: `https://accounts.test/${calls}` }))));
      return () => calls;
    };

    it.each([
      ['when the window gets the focus back', false, async () => act(() => void window.dispatchEvent(new Event('focus')))],
      ['after waiting for the browser long enough', true, async () => {
        await act(async () => void vi.advanceTimersByTime(GOOGLE_WAIT_MS - 1000));
        expect(screen.getByRole('button', { name: 'Opening Google…' })).toBeDisabled();
        await act(async () => void vi.advanceTimersByTime(1000));
      }],
    ])('%s', async (_case, fakeClock, comeBack) => {
      if (fakeClock) vi.useFakeTimers({ shouldAdvanceTime: true });
      const calls = authorizeCalls();
      const user = renderSignIn();
      await user.click(screen.getByRole('button', { name: 'Continue with Google' }));
      await screen.findByRole('button', { name: 'Opening Google…' });
      await comeBack();
      vi.useRealTimers();
      await user.click(await screen.findByRole('button', { name: 'Continue with Google' }));
      await waitFor(() => expect(openerCalls()).toHaveLength(2));
      expect(calls()).toBe(2);
      expect(openerCalls()[1].args).toEqual({ url: 'https://accounts.test/2' });
    });

    it('when the browser cannot be opened, saying so', async () => {
      authorizeCalls();
      bridge().answer('opener:open_url', () => Promise.reject('Failed to open: no browser'));
      const user = renderSignIn();
      await user.click(screen.getByRole('button', { name: 'Continue with Google' }));
      expect(await screen.findByRole('alert')).toHaveTextContent('Could not start Google sign-in. Please try again.');
      expect(screen.getByRole('button', { name: 'Continue with Google' })).toBeEnabled();
    });
  });
});
