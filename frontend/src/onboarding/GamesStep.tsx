import type { Game } from '../api/wire';
import { displayPlayerNames } from '../games';
import { gameMetaLine, resultLabel } from './gameRow';

export interface GamesStepProps {
  games: Game[];
  loading: boolean;
  /** The `id` of the game whose session is being opened. */
  startingId: string | null;
  error: string | null;
  onStart(game: Game): void;
}

/** Step 2: the user's recent games, each with a button that opens a first session on it. */
export function GamesStep({ games, loading, startingId, error, onStart }: GamesStepProps) {
  return (
    <div className="onboarding-step">
      <p className="onboarding-intro">Pick a recent game to start your first coaching session.</p>
      {loading ? (
        <div className="onboarding-games" aria-busy="true">
          {[0.6, 0.7, 0.8].map((opacity) => (
            <div key={opacity} className="onboarding-placeholder" style={{ opacity }} />
          ))}
        </div>
      ) : games.length === 0 ? (
        <div className="onboarding-empty">
          No games found yet.
          <br />
          <span className="onboarding-empty__hint">Link an account in the previous step, or add games later from the Games tab.</span>
        </div>
      ) : (
        <ul className="onboarding-games">
          {games.map((game) => (
            <GameRow key={game.id} game={game} startingId={startingId} onStart={onStart} />
          ))}
        </ul>
      )}
      {error && <p className="onboarding-error">{error}</p>}
    </div>
  );
}

function GameRow({ game, startingId, onStart }: { game: Game; startingId: string | null; onStart(game: Game): void }) {
  const names = displayPlayerNames(game);
  const result = resultLabel(game);
  const starting = startingId === game.id;
  const dimmed = startingId !== null && !starting;
  return (
    <li className={dimmed ? 'onboarding-game onboarding-game--dimmed' : 'onboarding-game'}>
      <div className="onboarding-game__text">
        <div className="onboarding-game__players">
          <span>{names.white}</span>
          <span className="onboarding-game__vs">vs</span>
          <span>{names.black}</span>
          {result.text && <span className={`onboarding-game__result onboarding-game__result--${result.tone}`}>{result.text}</span>}
        </div>
        <div className="onboarding-game__meta">{gameMetaLine(game)}</div>
      </div>
      <button type="button" className="btn-primary onboarding-button" disabled={startingId !== null} onClick={() => onStart(game)}>
        {starting ? 'Starting…' : 'Start Session'}
      </button>
    </li>
  );
}
