import { useEffect, useState, type FormEvent } from 'react';
import { getMe, googleAuthorizeUrl, login, register } from '../api';
import { openUrl } from '../bridge';
import { AppLogo } from '../shell/AppLogo';
import { ThemeToggle } from '../shell/ThemeToggle';
import { useAppStore } from '../store';
import { GoogleMark } from './GoogleMark';
import './SignInScreen.css';

const MODES = {
  signIn: {
    subtitle: 'Sign in to your account',
    submit: 'Sign in',
    footer: 'No account? ',
    switchLink: 'Create one',
  },
  register: {
    subtitle: 'Create your account',
    submit: 'Create account',
    footer: 'Already have an account? ',
    switchLink: 'Sign in',
  },
};

const GOOGLE_START_FAILED = 'Could not start Google sign-in. Please try again.';
/** How long the Google button waits for the browser before it can be pressed again. */
export const GOOGLE_WAIT_MS = 30_000;

/** Google sign-in from this screen: idle, asking the service for the address, or handed to the browser. */
type GooglePhase = 'idle' | 'starting' | 'inBrowser';

/** Stores the new token (which ends the screen), then the profile. */
async function signInWithEmail(registering: boolean, email: string, password: string): Promise<void> {
  const { access_token } = await (registering ? register : login)(email, password);
  useAppStore.getState().setToken(access_token);
  useAppStore.getState().setUserAccounts(await getMe());
}

export function SignInScreen() {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [registering, setRegistering] = useState(false);
  const [error, setError] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [google, setGoogle] = useState<GooglePhase>('idle');
  const mode = registering ? MODES.register : MODES.signIn;

  // The browser may be closed or the sign-in abandoned there: coming back to the window, or a
  // wait long enough for a sign-in, makes the button usable again. A token arriving later still signs in.
  useEffect(() => {
    if (google !== 'inBrowser') return;
    const again = () => setGoogle('idle');
    const timer = setTimeout(again, GOOGLE_WAIT_MS);
    window.addEventListener('focus', again);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('focus', again);
    };
  }, [google]);

  async function onSubmit(event: FormEvent) {
    event.preventDefault();
    setError('');
    setSubmitting(true);
    try {
      await signInWithEmail(registering, email, password);
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || 'Login failed');
    } finally {
      setSubmitting(false);
    }
  }

  async function onGoogle() {
    setError('');
    setGoogle('starting');
    let url: string;
    try {
      url = await googleAuthorizeUrl('desktop');
    } catch {
      setError(GOOGLE_START_FAILED);
      setGoogle('idle');
      return;
    }
    // The browser brings the token back through an app link.
    setGoogle('inBrowser');
    openUrl(url).catch(() => {
      setError(GOOGLE_START_FAILED);
      setGoogle('idle');
    });
  }

  return (
    <div className="sign-in">
      <ThemeToggle floating />
      <div className="sign-in__card">
        <div className="sign-in__brand">
          <AppLogo size={56} />
          <div>
            <h1 className="sign-in__name">Veltrane Chess Coach</h1>
            <p className="sign-in__subtitle">{mode.subtitle}</p>
          </div>
        </div>

        <form className="sign-in__form" onSubmit={onSubmit}>
          <input
            className="sign-in__input"
            type="email"
            placeholder="Email"
            autoComplete="email"
            // At start and after signing out the screen takes typing at once, before its theme toggle.
            autoFocus
            required
            value={email}
            onChange={(event) => setEmail(event.target.value)}
          />
          <input
            className="sign-in__input"
            type="password"
            placeholder="Password"
            autoComplete={registering ? 'new-password' : 'current-password'}
            required
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
          {error && <p className="sign-in__error" role="alert">{error}</p>}
          <button className="sign-in__submit" type="submit" disabled={submitting}>
            {submitting ? '…' : mode.submit}
          </button>
        </form>

        <div className="sign-in__divider">
          <span />
          or
          <span />
        </div>

        <button className="sign-in__google" type="button" disabled={submitting || google !== 'idle'} onClick={onGoogle}>
          <GoogleMark size={18} />
          {google !== 'idle' ? 'Opening Google…' : 'Continue with Google'}
        </button>

        <p className="sign-in__footer">
          {mode.footer}
          <button
            className="sign-in__switch"
            type="button"
            onClick={() => {
              setRegistering(!registering);
              setError('');
            }}
          >
            {mode.switchLink}
          </button>
        </p>
      </div>
    </div>
  );
}
