import type { Game } from '../api/wire';
import { gameMetaLine, resultLabel, sourceLabel } from './gameRow';

const game = (fields: Partial<Game>): Game => ({
  id: 'g',
  source: 'lichess',
  is_player: true,
  account_linked: true,
  has_session: false,
  ...fields,
});

describe('result label', () => {
  it.each([
    ['a win with white', { result: '1-0', player_color: 'white' }, 'Win', 'win'],
    ['a win with black', { result: '0-1', player_color: 'black' }, 'Win', 'win'],
    ['a loss with black', { result: '1-0', player_color: 'black' }, 'Loss', 'loss'],
    ['a draw', { result: '1/2-1/2', player_color: 'white' }, 'Draw', 'muted'],
    ['an unfinished game', { result: '*', player_color: 'white' }, '', 'muted'],
    ['no result', { result: null, player_color: 'white' }, '', 'muted'],
    ["another player's game", { result: '1-0', player_color: 'white', is_player: false }, '1-0', 'muted'],
    ['an own game without a side', { result: '0-1', player_color: null }, '0-1', 'muted'],
  ] as const)('for %s', (_case, fields, text, tone) => {
    expect(resultLabel(game(fields))).toEqual({ text, tone });
  });
});

describe('second line', () => {
  const now = Date.parse('2026-12-15T12:00:00Z');
  it.each([
    [{ source: 'lichess', time_control: '300+3', played_at: '2026-12-15T09:00:00Z' }, 'Lichess · 300+3 · 3h ago'],
    [{ source: 'chessdotcom', time_control: '-', played_at: '2026-12-13T12:00:00Z' }, 'Chess.com · 2d ago'],
    [{ source: 'live', time_control: null, played_at: null }, 'Live'],
    [{ source: 'import', time_control: '600' }, 'Import · 600'],
    [{ source: 'chessgames' }, 'Import'],
  ] as const)('%j reads %j', (fields, line) => {
    expect(gameMetaLine(game(fields), now)).toBe(line);
  });

  it('names every other source "Import"', () => {
    expect(sourceLabel(undefined)).toBe('Import');
  });
});
