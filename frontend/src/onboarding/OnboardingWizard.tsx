import { useEffect, useRef, useState } from 'react';
import { ownAccounts, useAccountLinkController } from '../accounts';
import { listGames } from '../api';
import { pageLanding, useFocusTrap } from '../dialogs';
import type { Game } from '../api/wire';
import { failureText } from '../settings';
import { useRouter } from '../shell/router';
import { useAppStore } from '../store';
import { AccountsStep } from './AccountsStep';
import { GamesStep } from './GamesStep';
import { useFinishOnboarding } from './useFinishOnboarding';
import './onboarding.css';

const RECENT_GAMES = 5;

/** First-run guide over the signed-in layout: link own accounts, then open a first session. */
export function OnboardingWizard() {
  const record = useAppStore((state) => state.userAccounts);
  const controller = useAccountLinkController({ record, linkFailedText: 'Failed to link' });
  const { finish } = useFinishOnboarding();
  const { push } = useRouter();
  const [step, setStep] = useState<1 | 2>(1);
  // Each entry into step 2 fetches the list again.
  const [gamesVisit, setGamesVisit] = useState(0);
  const [games, setGames] = useState<Game[]>([]);
  const [gamesLoading, setGamesLoading] = useState(false);
  const [startingId, setStartingId] = useState<string | null>(null);
  const [gameError, setGameError] = useState<string | null>(null);
  const starting = useRef(false);
  const panel = useRef<HTMLDivElement>(null);
  // Escape is "Skip setup". The wizard opens over a page whose focus it had taken from nothing:
  // closing it hands the focus to that page.
  useFocusTrap(panel, true, { onEscape: () => void finish(), returnFocus: pageLanding });

  useEffect(() => {
    if (gamesVisit === 0) return;
    let current = true;
    listGames({ limit: RECENT_GAMES, ownership: 'mine' })
      .catch(() => [] as Game[])
      .then((list) => {
        if (!current) return;
        setGames(list);
        setGamesLoading(false);
      });
    return () => {
      current = false;
    };
  }, [gamesVisit]);

  async function startSession(game: Game) {
    if (starting.current) return;
    starting.current = true;
    setStartingId(game.id);
    setGameError(null);
    try {
      await useAppStore.getState().startSessionFromGame(game);
    } catch (failure) {
      starting.current = false;
      setStartingId(null);
      setGameError(failureText(failure, 'Failed to start session'));
      return;
    }
    await finish();
    push('/');
  }

  const hasLinked = ownAccounts(record).length > 0;
  return (
    <div className="onboarding-overlay">
      <div className="onboarding-panel" role="dialog" aria-modal="true" aria-label="Get Started" ref={panel}>
        <header className="onboarding-header">
          <h2 className="onboarding-title">Get Started</h2>
          <div className="onboarding-dots" aria-hidden="true">
            {[1, 2].map((dot) => (
              <span
                key={dot}
                className={`onboarding-dot onboarding-dot--${dot === step ? 'current' : dot < step ? 'passed' : 'later'}`}
              />
            ))}
          </div>
          <button type="button" className="onboarding-close" aria-label="Close" onClick={() => void finish()}>
            ×
          </button>
        </header>

        <div className="onboarding-body">
          {step === 1 ? (
            <AccountsStep record={record} controller={controller} />
          ) : (
            <GamesStep games={games} loading={gamesLoading} startingId={startingId} error={gameError} onStart={(game) => void startSession(game)} />
          )}
        </div>

        <footer className="onboarding-footer">
          {step === 1 ? (
            <>
              <button type="button" className="btn-secondary" onClick={() => void finish()}>
                Skip setup
              </button>
              {hasLinked && (
                <button
                  type="button"
                  className="btn-primary"
                  onClick={() => {
                    setStep(2);
                    setGamesLoading(true);
                    setGamesVisit((visit) => visit + 1);
                  }}
                >
                  Continue to games →
                </button>
              )}
            </>
          ) : (
            <>
              <button type="button" className="btn-secondary" onClick={() => setStep(1)}>
                ← Back
              </button>
              <button type="button" className="btn-secondary" onClick={() => void finish()}>
                Done
              </button>
            </>
          )}
        </footer>
      </div>
    </div>
  );
}
