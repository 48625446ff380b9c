import { useEffect, useRef, useState } from 'react';
import { openUrl } from '../bridge';
import { publicShareLink } from '../coaching';
import { useRouter } from '../shell/router';
import { useAppStore } from '../store';
import { openingText, playerLabel, resultText } from './headerLabels';
import { BackIcon, CopyIcon, ShareIcon } from './icons';

const COPIED_FOR_MS = 2000;

/** Back to the library, who played and how it ended, and the session's public link. */
export function SessionHeader() {
  const coachingSessionId = useAppStore((state) => state.coachingSessionId);
  const isStreaming = useAppStore((state) => state.isStreaming);
  const { push } = useRouter();
  return (
    <header className="session-header">
      {coachingSessionId && (
        <button
          type="button"
          className="session-header__back"
          title="Back to your game library"
          onClick={() => {
            useAppStore.getState().clearSession();
            push('/games');
          }}
        >
          <BackIcon />
          Back
        </button>
      )}
      <GameLine />
      {coachingSessionId && !isStreaming && <ShareControls coachingSessionId={coachingSessionId} />}
    </header>
  );
}

function GameLine() {
  const analysis = useAppStore((state) => state.gameAnalysisResult);
  const pgn = useAppStore((state) => state.boardState?.pgn);
  const accounts = useAppStore((state) => state.userAccounts);
  if (!analysis) return null;
  const opening = openingText(analysis);
  return (
    <div className="session-header__game">
      <span className="session-header__separator">|</span>
      <span className="session-header__player">{playerLabel('white', analysis, pgn, accounts)}</span>
      <span className="session-header__vs">vs</span>
      <span className="session-header__player">{playerLabel('black', analysis, pgn, accounts)}</span>
      {analysis.result && <span className="session-header__result">{resultText(analysis.result)}</span>}
      {opening && <span className="session-header__opening">{opening}</span>}
    </div>
  );
}

function ShareControls({ coachingSessionId }: { coachingSessionId: string }) {
  const session = useAppStore((state) => state.coachingSessions.find((entry) => entry.id === coachingSessionId));
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const sharing = session?.share_enabled ?? false;
  const token = session?.share_token ?? null;

  const toggle = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await useAppStore.getState().toggleSessionSharing(coachingSessionId);
    } catch {
      // Sharing stays as it was.
    } finally {
      setBusy(false);
    }
  };

  const copy = async (link: string) => {
    try {
      await navigator.clipboard.writeText(link);
    } catch {
      try {
        await openUrl(link);
      } catch {
        return;
      }
    }
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
  };

  return (
    <div className="session-header__share">
      <button
        type="button"
        className={sharing ? 'session-header__icon session-header__icon--on' : 'session-header__icon'}
        title={sharing ? 'Disable sharing' : 'Make session shareable'}
        aria-busy={busy}
        onClick={() => void toggle()}
      >
        {busy ? '…' : <ShareIcon />}
      </button>
      {sharing && token && (
        <button
          type="button"
          className={copied ? 'session-header__icon session-header__icon--copied' : 'session-header__icon'}
          title={copied ? 'Copied!' : 'Copy public link'}
          onClick={() => void copy(publicShareLink(token))}
        >
          {copied ? '✓' : <CopyIcon />}
        </button>
      )}
    </div>
  );
}
