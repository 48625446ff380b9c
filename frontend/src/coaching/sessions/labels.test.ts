import { minimalPgn, orientationFromPgn } from './pgnHeaders';
import { threadAge, threadCaption, threadTitle } from './threadLabels';

describe('threadAge', () => {
  const NOW = Date.parse('2026-03-10T12:00:00Z');
  const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();
  it.each([
    [ago(0), 'just now'],
    [ago(59), 'just now'],
    [ago(60), '1m ago'],
    [ago(3599), '59m ago'],
    [ago(3600), '1h ago'],
    [ago(86399), '23h ago'],
    [ago(86400), '1d ago'],
    [ago(10 * 86400 + 3600), '10d ago'],
    [ago(-300), 'just now'], // a clock slightly ahead of ours
    ['not a date', 'just now'],
  ])('%s → %s', (updatedAt, expected) => {
    expect(threadAge(updatedAt, NOW)).toBe(expected);
  });
});

describe('threadTitle', () => {
  const sixty = 'x'.repeat(60);
  it.each([
    ['the first question', [{ role: 'assistant', content: 'Hi' }, { role: 'user', content: 'Why?' }, { role: 'user', content: 'Later' }], 'Why?'],
    ['60 characters kept whole', [{ role: 'user', content: sixty }], sixty],
    ['61 characters cut', [{ role: 'user', content: `${sixty}y` }], `${sixty}…`],
    ['no question', [{ role: 'assistant', content: 'Hello' }], 'New conversation'],
    ['no messages', [], 'New conversation'],
  ] as const)('%s', (_case, messages, expected) => {
    expect(threadTitle({ messages: [...messages] })).toBe(expected);
  });
});

describe('threadCaption', () => {
  const threads = [{ id: 'a' }, { id: 'b' }];
  it.each([
    [threads, 'b', 'Thread 2 of 2'],
    [threads, null, '2 threads'],
    [[{ id: 'a' }], 'zzz', '1 thread'],
    [[], null, null],
  ])('%j with %s', (list, active, expected) => {
    expect(threadCaption(list, active)).toBe(expected);
  });
});

describe('orientationFromPgn', () => {
  const accounts = { email: '', has_password: true, has_google: false, show_onboarding_wizard: false, lichess_usernames: ['Alice'], chessdotcom_usernames: ['bob'] };
  it.each([
    ['user is Black (any letter case)', '[White "Carl"]\n[Black "ALICE"]', 'black'],
    ['Chess.com name, lower-case tag', '[white "Carl"]\n[black "Bob"]', 'black'],
    ['user is White', '[White "alice"]\n[Black "Carl"]', 'white'],
    ['user on both sides', '[White "alice"]\n[Black "bob"]', 'white'],
    ['user absent', '[White "Carl"]\n[Black "Dan"]', 'white'],
    ['no headers', '1. e4 *', 'white'],
  ])('%s', (_case, pgn, expected) => {
    expect(orientationFromPgn(pgn, accounts)).toBe(expected);
  });

  it('counts missing lists as empty', () => {
    expect(orientationFromPgn('[Black "alice"]', { email: '', has_password: true, has_google: false, show_onboarding_wizard: false })).toBe('white');
    expect(orientationFromPgn('[Black "alice"]', null)).toBe('white');
  });
});

it('the minimal PGN of a position is its FEN tag, an empty line and an open result', () => {
  expect(minimalPgn('8/8/8/8/8/8/8/K6k w - - 0 1').split('\n')).toEqual(['[FEN "8/8/8/8/8/8/8/K6k w - - 0 1"]', '', '*']);
});
