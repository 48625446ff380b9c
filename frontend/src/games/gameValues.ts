// Values a game card shows, derived from the game record alone.
import type { Game } from '../api/wire';

export type Outcome = 'win' | 'loss' | 'draw' | 'none';

/** The result from the user's side; "none" for games the user did not play or that have no result. */
export function playerOutcome(game: Pick<Game, 'result' | 'is_player' | 'player_color'>): Outcome {
  const { result, is_player: isPlayer, player_color: color } = game;
  if (!result || result === '*' || !isPlayer || !color) return 'none';
  if ((color === 'white' && result === '1-0') || (color === 'black' && result === '0-1')) return 'win';
  if ((color === 'white' && result === '0-1') || (color === 'black' && result === '1-0')) return 'loss';
  return 'draw';
}

/** The two names to show; the user's own side reads "You", a side without a name (a position added alone) its colour. */
export function displayPlayerNames(
  game: Pick<Game, 'white_player' | 'black_player' | 'is_player' | 'player_color'>,
): { white: string; black: string } {
  const own = game.is_player ? game.player_color : null;
  return {
    white: own === 'white' ? 'You' : game.white_player || 'White',
    black: own === 'black' ? 'You' : game.black_player || 'Black',
  };
}

/** The user played the game with an account that is no longer linked. */
export const isUnlinked = (game: Pick<Game, 'account_linked' | 'is_player'>) => !game.account_linked && game.is_player;

export interface TimeControlClass {
  icon: string;
  label: string;
}

const leadingInt = (text: string | undefined) => {
  const match = /^\s*[+-]?\d+/.exec(text ?? '');
  return match ? Number.parseInt(match[0], 10) : null;
};

/** Speed class of a time control "base[+increment]" in seconds, by the length of a 40-move game. */
export function classifyTimeControl(text: string | null | undefined): TimeControlClass | null {
  if (!text || text === '-') return null;
  const [basePart, ...rest] = text.split('+');
  const base = leadingInt(basePart);
  if (base === null) return null;
  const increment = rest.length > 0 ? (leadingInt(rest.join('+')) ?? 0) : 0;
  const estimate = base + 40 * increment;
  const minutes = `${Math.floor(base / 60 + 0.5)}m`;
  if (estimate < 180) return { icon: '⚡', label: `${base}s` };
  if (estimate < 480) return { icon: '⚡', label: minutes };
  if (estimate < 1500) return { icon: '⏱', label: minutes };
  return { icon: '♟', label: minutes };
}

export function sourceBadge(source: string | null | undefined): string {
  switch (source) {
    case 'lichess':
      return '♞ Lichess';
    case 'chessdotcom':
      return '♟ Chess.com';
    case 'live':
      return '⚬ Live';
    default:
      return '↓ Import';
  }
}

export const LICHESS_ORIGIN = 'https://lichess.org';
export const CHESSCOM_ORIGIN = 'https://www.chess.com';
export const CHESSGAMES_ORIGIN = 'https://www.chessgames.com';

/** The game's page on its site, or null when it has none. Ids go into paths escaped. */
export function gameBrowserUrl(
  source: string | null | undefined,
  externalId: string | null | undefined,
  externalType?: string | null,
): string | null {
  if (!source || !externalId) return null;
  const fields = externalId.split(':');
  const part = (text: string) => encodeURIComponent(text);
  switch (source) {
    case 'chessdotcom': {
      const kind = externalType || (fields.length > 1 ? fields[0] : 'live');
      const id = fields.length > 1 ? fields[1] : externalId;
      if (kind === 'master') return `${CHESSCOM_ORIGIN}/analysis/game/master/${part(id)}/review`;
      if (kind === 'live' || kind === 'daily') return `${CHESSCOM_ORIGIN}/game/${kind}/${part(id)}`;
      return null;
    }
    case 'lichess':
      if (externalId.startsWith('broadcast:')) {
        return `${LICHESS_ORIGIN}/broadcast/_/_/${part(fields[1] ?? '')}/${part(fields[2] ?? '')}`;
      }
      return `${LICHESS_ORIGIN}/${part(externalId)}`;
    case 'chessgames':
      return `${CHESSGAMES_ORIGIN}/perl/chessgame?gid=${part(externalId)}`;
    default:
      return null;
  }
}

/** "just now", "5m ago", … "2y ago" from an ISO-8601 time; future times read "just now". */
export function formatRelativeTime(timestamp: string, now: number = Date.now()): string {
  const seconds = Math.floor((now - new Date(timestamp).getTime()) / 1000);
  if (!(seconds >= 60)) return 'just now';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 30) return `${days}d ago`;
  const months = Math.floor(days / 30);
  if (months < 12) return `${months}mo ago`;
  return `${Math.floor(months / 12)}y ago`;
}

const playedTime = (game: Game) => {
  const time = game.played_at ? new Date(game.played_at).getTime() : 0;
  return Number.isNaN(time) ? 0 : time;
};

/** The grid's order: the active game first, then newest first; ties keep the service's order. */
export function displayOrder(games: readonly Game[], activeSessionId: string | null): Game[] {
  const isActive = (game: Game) => activeSessionId !== null && game.session_id === activeSessionId;
  return [...games].sort((a, b) => Number(isActive(b)) - Number(isActive(a)) || playedTime(b) - playedTime(a));
}

/** "White vs Black" when both names are known, else empty. */
export const sessionNameOf = (game: Pick<Game, 'white_player' | 'black_player'>) =>
  game.white_player && game.black_player ? `${game.white_player} vs ${game.black_player}` : '';
