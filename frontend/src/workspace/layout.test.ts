import type { UserAccounts } from '../api/wire';
import type { GameAnalysisResult } from '../api/wire/analysis';
import { openingText, perspectiveFromPgn, playerLabel, resultText } from './headerLabels';
import { dragLeftDivider, dragRightDivider, layoutMode } from './layout';
import { hoverArrowsOf } from './MainBoard';

it.each([
  [0, 'narrow'],
  [519, 'narrow'],
  [520, 'medium'],
  [799, 'medium'],
  [800, 'wide'],
  [1600, 'wide'],
])('a workspace %i pixels wide is laid out %s', (width, mode) => {
  expect(layoutMode(width)).toBe(mode);
});

describe('divider dragging in a 1000-pixel workspace', () => {
  // Unset right column: 380 pixels (38 %).
  it.each([
    ['left divider, a little to the right', dragLeftDivider, { left: 285, right: null }, 15, { left: 300, right: null }],
    ['left divider, far right: the board keeps 200', dragLeftDivider, { left: 285, right: null }, 900, { left: 412, right: null }],
    ['left divider, far right, right column set', dragLeftDivider, { left: 285, right: 300 }, 900, { left: 492, right: 300 }],
    ['left divider, far left: 160 at least', dragLeftDivider, { left: 285, right: null }, -900, { left: 160, right: null }],
    ['right divider, to the left: the column grows', dragRightDivider, { left: 285, right: null }, -20, { left: 285, right: 400 }],
    ['right divider, far left: the board keeps 200', dragRightDivider, { left: 285, right: null }, -900, { left: 285, right: 507 }],
    ['right divider, far right: 200 at least', dragRightDivider, { left: 285, right: 300 }, 900, { left: 285, right: 200 }],
  ])('%s', (_case, drag, widths, dx, expected) => {
    expect(drag(widths, dx, 1000)).toEqual(expected);
  });
});

const ACCOUNTS: UserAccounts = {
  email: 'a@b.c',
  has_password: true,
  has_google: false,
  show_onboarding_wizard: false,
  lichess_usernames: ['Alice'],
  chessdotcom_usernames: ['bob'],
  subscribed_lichess_usernames: ['carl'],
};

describe('perspectiveFromPgn', () => {
  it.each([
    ['White is the user', '[White "ALICE"]\n[Black "bob"]', 'white'],
    ['Black is the user', '[White "dan"]\n[Black "Bob"]', 'black'],
    ['a followed player is not the user', '[White "carl"]\n[Black "dan"]', null],
    ['no headers', '1. e4 *', null],
  ])('%s', (_case, pgn, expected) => {
    expect(perspectiveFromPgn(pgn, ACCOUNTS)).toBe(expected);
  });
});

describe('header labels', () => {
  const analysis = (extra: Partial<GameAnalysisResult>) => ({ pgn_headers: {}, result: '1-0', ...extra }) as GameAnalysisResult;
  const PGN = '[White "alice"]\n[Black "Dan"]\n\n1. e4 *';

  it.each([
    ['the analysis name first', analysis({ pgn_headers: { white: 'Eve' } }), 'white', 'Eve'],
    ['else the board header, the user marked', analysis({}), 'white', 'You (alice)'],
    ['a plain opponent', analysis({}), 'black', 'Dan'],
  ] as const)('%s', (_case, result, side, expected) => {
    expect(playerLabel(side, result, PGN, ACCOUNTS)).toBe(expected);
  });

  it('falls back to the side without any name', () => {
    expect(playerLabel('black', null, '1. e4 *', ACCOUNTS)).toBe('Black');
  });

  it.each([
    ['1-0', 'White wins'],
    ['0-1', 'Black wins'],
    ['1/2-1/2', 'Draw'],
    ['*', '*'],
  ])('result %s reads %s', (result, text) => {
    expect(resultText(result)).toBe(text);
  });

  it.each([
    [{ opening_name: 'Sicilian Defense', eco_code: 'B20' }, 'B20: Sicilian Defense'],
    [{ opening_name: 'Sicilian Defense' }, 'Sicilian Defense'],
    [{ eco_code: 'B20' }, null],
  ])('opening %j', (fields, text) => {
    expect(openingText(fields)).toBe(text);
  });
});

it.each([
  ['e2e4', [{ from: 'e2', to: 'e4', color: 'rgba(120,180,255,0.95)' }]],
  ['e7e8q', [{ from: 'e7', to: 'e8', color: 'rgba(120,180,255,0.95)' }]],
  [null, []],
])('the candidate %s under the pointer draws %j', (uci, arrows) => {
  expect(hoverArrowsOf(uci)).toEqual(arrows);
});
