import { memo, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import type { Game } from '../api/wire';
import { openUrl } from '../bridge';
import { BoardThumbnail } from './BoardThumbnail';
import {
  classifyTimeControl,
  displayPlayerNames,
  formatRelativeTime,
  gameBrowserUrl,
  isUnlinked,
  playerOutcome,
  sourceBadge,
  type Outcome,
} from './gameValues';
import { useSeenOnce } from './useSeenOnce';

export interface GameCardProps {
  game: Game;
  /** Place in the display order; staggers the entrance. */
  index: number;
  /** Games whose card has risen into view once; shared by the cards of one list. */
  risen: Set<string>;
  /** No session has been opened on the game yet. */
  fresh: boolean;
  activeSessionId: string | null;
  /** This card's game is being started. */
  starting: boolean;
  /** A click on a card that is not the active one. */
  onStart(game: Game): void;
  /** A click on the active card. */
  onResume(): void;
}

const THUMBNAIL_SIZE = 132;
const PILLS: Record<Exclude<Outcome, 'none'>, [string, string]> = {
  win: ['✓', 'Win'],
  loss: ['✕', 'Loss'],
  draw: ['=', 'Draw'],
};

export const GameCard = memo(function GameCard({ game, index, risen, fresh, activeSessionId, starting, onStart, onResume }: GameCardProps) {
  const card = useRef<HTMLDivElement>(null);
  // A card drawn again after scrolling out of the drawn rows shows at once, without its entrance.
  const [returning] = useState(() => risen.has(game.id));
  const seen = useSeenOnce(card, { threshold: 0.05, skip: returning });
  useEffect(() => {
    if (seen) risen.add(game.id);
  }, [seen, risen, game.id]);
  const active = !!game.session_id && game.session_id === activeSessionId;
  const outcome = playerOutcome(game);
  const names = displayPlayerNames(game);
  const ownSide = game.is_player ? game.player_color : null;
  const timeClass = classifyTimeControl(game.time_control);
  const browserUrl = gameBrowserUrl(game.source, game.external_game_id, game.external_game_type);

  const activate = () => {
    if (starting) return;
    if (active) onResume();
    else onStart(game);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    // Keys pressed on the "↗" button inside belong to that button.
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      activate();
    }
  };
  const openInBrowser = (event: MouseEvent) => {
    event.stopPropagation();
    if (browserUrl) void openUrl(browserUrl).catch(() => undefined);
  };

  const classes = [
    'game-card',
    `game-card--${outcome}`,
    active && 'game-card--active',
    starting && 'game-card--starting',
    returning ? undefined : seen ? 'card-rise' : 'game-card--unseen',
  ];
  return (
    <div
      ref={card}
      role="button"
      tabIndex={starting ? -1 : 0}
      aria-disabled={starting || undefined}
      className={classes.filter(Boolean).join(' ')}
      style={seen && !returning ? { animationDelay: `${35 * Math.min(index, 8)}ms` } : undefined}
      data-game-id={game.id}
      onClick={activate}
      onKeyDown={onKeyDown}
    >
      <div className="game-card__board">
        <BoardThumbnail game={game} size={THUMBNAIL_SIZE} orientation={game.player_color === 'black' ? 'black' : 'white'} />
        {browserUrl && (
          <button type="button" className="game-card__open" title="Open in browser" aria-label="Open in browser" onClick={openInBrowser}>
            ↗
          </button>
        )}
      </div>
      <div className="game-card__names">
        {/* Beside the first name rather than over the board, where it hid the squares of the top corner,
            or among the chips, whose line it left for a line of its own when the "unlinked" chip was there. */}
        <div className="game-card__top-line">
          <div className={`game-card__white ${ownSide === 'white' ? 'game-card__name--own' : 'game-card__name--other'}`}>{names.white}</div>
          {active ? (
            <span className="game-card__mark game-card__mark--active">Active</span>
          ) : (
            game.has_session && <span className="game-card__mark game-card__mark--reviewed">✓ Reviewed</span>
          )}
        </div>
        <div className="game-card__black-line">
          <span className="game-card__vs">vs </span>
          <span className={ownSide === 'black' ? 'game-card__name--own' : 'game-card__name--other'}>{names.black}</span>
        </div>
      </div>
      <div className="game-card__meta">
        {outcome !== 'none' && (
          <span className="game-card__pill">
            {PILLS[outcome][0]} {PILLS[outcome][1]}
          </span>
        )}
        {game.result && game.result !== '*' && <span className="game-card__result">{game.result}</span>}
        {game.played_at && <span className="game-card__time">{formatRelativeTime(game.played_at)}</span>}
      </div>
      <div className="game-card__chips">
        {timeClass && (
          <span className="game-chip">
            {timeClass.icon} {timeClass.label}
          </span>
        )}
        <span className="game-chip">{sourceBadge(game.source)}</span>
        {isUnlinked(game) && (
          <span className="game-chip game-chip--unlinked" title="The account that played this game is no longer linked">
            unlinked
          </span>
        )}
        {starting ? (
          <span className="game-card__action game-card__action--loading">Loading…</span>
        ) : (
          fresh && <span className="game-card__action game-card__action--start">Start review →</span>
        )}
      </div>
    </div>
  );
});
