import type { Game } from '../api/wire';
import {
  classifyTimeControl,
  displayOrder,
  displayPlayerNames,
  formatRelativeTime,
  gameBrowserUrl,
  playerOutcome,
  sourceBadge,
} from './gameValues';

const game = (fields: Partial<Game>): Game => ({
  id: 'g',
  source: 'lichess',
  is_player: true,
  account_linked: true,
  has_session: false,
  ...fields,
});

describe('playerOutcome', () => {
  it.each([
    ['white', '1-0', true, 'win'],
    ['black', '0-1', true, 'win'],
    ['white', '0-1', true, 'loss'],
    ['black', '1-0', true, 'loss'],
    ['white', '1/2-1/2', true, 'draw'],
    ['black', 'abandoned', true, 'draw'],
    ['white', '*', true, 'none'],
    ['white', null, true, 'none'],
    ['white', '1-0', false, 'none'],
    [null, '1-0', true, 'none'],
  ] as const)('%s with %s (player %s) is %s', (color, result, isPlayer, expected) => {
    expect(playerOutcome({ player_color: color, result, is_player: isPlayer })).toBe(expected);
  });
});

describe('displayPlayerNames', () => {
  it.each([
    [{ white_player: 'a', black_player: 'b', player_color: 'white' as const }, { white: 'You', black: 'b' }],
    [{ white_player: 'a', black_player: 'b', player_color: 'black' as const }, { white: 'a', black: 'You' }],
    [{ white_player: 'a', black_player: 'b', player_color: 'white' as const, is_player: false }, { white: 'a', black: 'b' }],
    [{ white_player: null, black_player: undefined, player_color: null }, { white: 'White', black: 'Black' }],
    [{ white_player: '', black_player: 'b', player_color: 'black' as const }, { white: 'White', black: 'You' }],
  ])('%o', (fields, expected) => {
    expect(displayPlayerNames(game(fields))).toEqual(expected);
  });
});

describe('classifyTimeControl', () => {
  it.each([
    ['600+5', { icon: '⏱', label: '10m' }],
    ['180+2', { icon: '⚡', label: '3m' }],
    ['60', { icon: '⚡', label: '60s' }],
    ['179', { icon: '⚡', label: '179s' }],
    ['5400+30', { icon: '♟', label: '90m' }],
    ['90+3', { icon: '⚡', label: '2m' }], // 210 s estimate; 1.5 minutes rounds up
    ['480', { icon: '⏱', label: '8m' }],
    ['1500', { icon: '♟', label: '25m' }],
    ['300+x', { icon: '⚡', label: '5m' }],
    ['1/86400', { icon: '⚡', label: '1s' }],
    ['-', null],
    ['', null],
    [null, null],
    ['abc', null],
    ['+5', null],
  ])('%s', (text, expected) => {
    expect(classifyTimeControl(text)).toEqual(expected);
  });
});

describe('sourceBadge', () => {
  it.each([
    ['lichess', '♞ Lichess'],
    ['chessdotcom', '♟ Chess.com'],
    ['live', '⚬ Live'],
    ['import', '↓ Import'],
    ['chessgames', '↓ Import'],
  ])('%s', (source, badge) => expect(sourceBadge(source)).toBe(badge));
});

describe('gameBrowserUrl', () => {
  it.each([
    ['chessdotcom', 'daily:123', null, 'https://www.chess.com/game/daily/123'],
    ['chessdotcom', '123', null, 'https://www.chess.com/game/live/123'],
    ['chessdotcom', '123', 'daily', 'https://www.chess.com/game/daily/123'],
    ['chessdotcom', 'live:77', 'master', 'https://www.chess.com/analysis/game/master/77/review'],
    ['chessdotcom', 'weird:9', null, null],
    ['lichess', 'broadcast:ab12:cd34', null, 'https://lichess.org/broadcast/_/_/ab12/cd34'],
    ['lichess', 'aBcD1234', null, 'https://lichess.org/aBcD1234'],
    ['chessgames', '1044120', null, 'https://www.chessgames.com/perl/chessgame?gid=1044120'],
    ['import', 'x', null, null],
    ['lichess', null, null, null],
    ['lichess', 'a/../b?c', null, 'https://lichess.org/a%2F..%2Fb%3Fc'],
  ])('%s %s %s', (source, id, type, expected) => {
    expect(gameBrowserUrl(source, id, type)).toBe(expected);
  });
});

describe('formatRelativeTime', () => {
  const now = Date.UTC(2026, 0, 1);
  const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();
  it.each([
    [59, 'just now'],
    [-3600, 'just now'],
    [60, '1m ago'],
    [3599, '59m ago'],
    [3600, '1h ago'],
    [86399, '23h ago'],
    [86400, '1d ago'],
    [29 * 86400, '29d ago'],
    [30 * 86400, '1mo ago'],
    [359 * 86400, '11mo ago'],
    [360 * 86400, '1y ago'],
    [800 * 86400, '2y ago'],
  ])('%i seconds ago', (seconds, text) => {
    expect(formatRelativeTime(ago(seconds), now)).toBe(text);
  });
});

describe('displayOrder', () => {
  it('puts the active game first, then the newest, undated last, ties in service order', () => {
    const games = [
      game({ id: 'undated' }),
      game({ id: 'old', played_at: '2024-01-01T00:00:00Z' }),
      game({ id: 'tieA', played_at: '2024-03-01T00:00:00Z' }),
      game({ id: 'tieB', played_at: '2024-03-01T00:00:00Z' }),
      game({ id: 'active', played_at: '2020-01-01T00:00:00Z', session_id: 's1', has_session: true }),
      game({ id: 'undated2' }),
    ];
    expect(displayOrder(games, 's1').map((g) => g.id)).toEqual(['active', 'tieA', 'tieB', 'old', 'undated', 'undated2']);
    expect(displayOrder(games, null).map((g) => g.id)).toEqual(['tieA', 'tieB', 'old', 'active', 'undated', 'undated2']);
  });
});
