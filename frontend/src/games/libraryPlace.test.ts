import type { GamesFilters } from '../store/types';
import { placeToResume, type LibraryList, type LibraryPlace } from './libraryPlace';

const ALL: GamesFilters = { analyzed: 'all', ownership: 'all', source: 'all' };
const place: LibraryPlace = { token: 't', filters: ALL, loaded: 60, scrollTop: 1800, view: null, risen: new Set() };
const list: LibraryList = { token: 't', filters: { ...ALL }, loaded: 60, count: 60 };

describe('the library place to resume', () => {
  it('resumes the place left on the same list when coming back from the workspace', () => {
    expect(placeToResume(place, list, '/')).toBe(place);
  });

  it.each([
    ['nothing was kept', null, list, '/'],
    ['the visit comes from the settings page', place, list, '/settings'],
    ['the history starts on the library', place, list, null],
    ['another account is signed in', place, { ...list, token: 'u' }, '/'],
    ['a filter changed', place, { ...list, filters: { ...ALL, analyzed: 'yes' } }, '/'],
    ['the list was reloaded meanwhile', place, { ...list, loaded: 20, count: 20 }, '/'],
    ['the list is empty', place, { ...list, count: 0 }, '/'],
    ['the last load of the list failed', place, { ...list, loadFailed: true }, '/'],
  ] as const)('starts afresh when %s', (_, kept, current, previous) => {
    expect(placeToResume(kept, current, previous)).toBeNull();
  });
});
