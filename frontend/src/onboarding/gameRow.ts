// What a row of the wizard's game list shows, from the game record alone.
import type { Game } from '../api/wire';
import { formatRelativeTime, playerOutcome } from '../games';

export type ResultTone = 'win' | 'loss' | 'muted';

/** "Win", "Loss" or "Draw" for the user's own games, the raw result for others, empty without a result. */
export function resultLabel(game: Pick<Game, 'result' | 'is_player' | 'player_color'>): { text: string; tone: ResultTone } {
  if (!game.result || game.result === '*') return { text: '', tone: 'muted' };
  switch (playerOutcome(game)) {
    case 'win':
      return { text: 'Win', tone: 'win' };
    case 'loss':
      return { text: 'Loss', tone: 'loss' };
    case 'draw':
      return { text: 'Draw', tone: 'muted' };
    default:
      return { text: game.result, tone: 'muted' };
  }
}

export function sourceLabel(source: string | null | undefined): string {
  switch (source) {
    case 'lichess':
      return 'Lichess';
    case 'chessdotcom':
      return 'Chess.com';
    case 'live':
      return 'Live';
    default:
      return 'Import';
  }
}

/** The row's second line: source, time control and how long ago, joined by "· ". */
export function gameMetaLine(game: Pick<Game, 'source' | 'time_control' | 'played_at'>, now?: number): string {
  const parts = [sourceLabel(game.source)];
  if (game.time_control && game.time_control !== '-') parts.push(game.time_control);
  if (game.played_at) parts.push(formatRelativeTime(game.played_at, now));
  return parts.join(' · ');
}
