import { completeGoogleLink, getCoachingSession } from '../api/endpoints';
import { takeGoogleLinkIntent } from '../auth/googleLinkIntent';
import { listen } from '../bridge';
import { useAppStore } from '../store';

// Handlers of the app links the host routes to the page. Every failure is
// swallowed: a bad or stale link simply does nothing.

/** orvalis://…?session=<id> resumes that session; …?fen=<FEN>&pgn=<PGN> opens a new one. */
export async function handleAnalyzeLink(link: unknown, navigate: (path: string) => void): Promise<void> {
  try {
    const query = new URL(String(link)).searchParams;
    const session = query.get('session');
    const fen = query.get('fen');
    const state = useAppStore.getState();
    if (session) {
      await state.resumeCoachingSession(await getCoachingSession(session));
      navigate('/');
    } else if (fen) {
      await state.createManualSession({ fen, pgn: query.get('pgn'), name: null });
      navigate('/');
    }
  } catch {
    // Unknown session, failed creation or a malformed link: nothing to show.
  }
}

// Some URL parsers keep the host word of a non-web scheme in the path.
const isLinkKind = (url: URL, kind: string) => url.host === kind || url.pathname === `//${kind}`;

/** orvalis://auth?token=… signs in; orvalis://auth-link?token=… completes linking Google. */
export async function handleAuthLink(link: unknown): Promise<void> {
  try {
    const url = new URL(String(link));
    const token = url.searchParams.get('token');
    if (!token) return;
    const { setToken, loadUserAccounts } = useAppStore.getState();
    if (isLinkKind(url, 'auth')) {
      setToken(token);
      await loadUserAccounts();
    } else if (isLinkKind(url, 'auth-link')) {
      // Only the link this account asked for in this run; any other is dropped unseen.
      if (!takeGoogleLinkIntent(useAppStore.getState().token)) return;
      await completeGoogleLink(token);
      await loadUserAccounts();
    }
  } catch {
    // The settings page notices a completed link through the reloaded profile.
  }
}

/** Registers both listeners; the returned function removes them (also when registration is still pending). */
export function registerDeepLinkListeners(navigate: (path: string) => void): () => void {
  const registrations = [
    listen('deep-link-analyze', (event) => void handleAnalyzeLink(event.payload, navigate)),
    listen('deep-link-auth', (event) => void handleAuthLink(event.payload)),
  ].map((pending) => pending.catch(() => null));
  return () => {
    for (const pending of registrations) {
      void pending.then((unlisten) => unlisten?.()).catch(() => undefined);
    }
  };
}
