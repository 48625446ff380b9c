import { createAppStore, PERSIST_KEY } from '.';

afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});

const store = (stored?: string) => {
  if (stored !== undefined) localStorage.setItem(PERSIST_KEY, stored);
  return createAppStore(localStorage);
};
const storedRecord = () => JSON.parse(localStorage.getItem(PERSIST_KEY)!);

describe('restore', () => {
  it.each([
    ['nothing stored', undefined, { token: null, theme: 'dark', provider: 'anthropic' }],
    [
      'a full record',
      '{"state":{"token":"t1","theme":"light","provider":"openai"},"version":0}',
      { token: 't1', theme: 'light', provider: 'openai' },
    ],
    ['a partial record', '{"state":{"theme":"light"},"version":0}', { token: null, theme: 'light', provider: 'anthropic' }],
    ['version 1', '{"state":{"token":"t1","theme":"light"},"version":1}', { token: null, theme: 'dark', provider: 'anthropic' }],
    ['invalid JSON', '{"state":', { token: null, theme: 'dark', provider: 'anthropic' }],
    ['a record without state', '{"version":0}', { token: null, theme: 'dark', provider: 'anthropic' }],
  ])('%s', (_case, stored, expected) => {
    expect(store(stored).getState()).toMatchObject({ ...expected, userAccounts: null, boardState: null });
  });

  it('restores only the persisted fields, never actions or other state', () => {
    const restored = store('{"state":{"token":"t1","logout":1,"games":"x"},"version":0}').getState();
    expect(typeof restored.logout).toBe('function');
    expect(restored.games).toEqual([]);
  });
});

describe('writing', () => {
  it('rewrites the record after every update, whatever changed', () => {
    const app = store();
    app.getState().populateInputWithQuestion('Why?');
    expect(storedRecord()).toEqual({ state: { token: null, provider: 'anthropic', theme: 'dark' }, version: 0 });
    app.getState().setToken('abc');
    expect(storedRecord()).toEqual({ state: { token: 'abc', provider: 'anthropic', theme: 'dark' }, version: 0 });
  });

  it('setTheme sets the root attribute and the stored theme', () => {
    store().getState().setTheme('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(storedRecord().state.theme).toBe('light');
  });
});
