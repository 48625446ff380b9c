import type { GamesFilters } from '../store/types';
import type { CardWindow } from './useCardWindow';

/**
 * Where the reader was in the library when it was last left: the list it showed (whose token,
 * filters and number of games loaded), how far it was scrolled, the rows drawn and the cards
 * that had already risen into view. A return from the workspace picks it up again, so the
 * reader finds the same cards at the same height instead of the first page.
 */
export interface LibraryPlace {
  readonly token: string;
  readonly filters: GamesFilters;
  readonly loaded: number;
  readonly scrollTop: number;
  readonly view: CardWindow | null;
  readonly risen: Set<string>;
}

/** The list the library would show now. */
export interface LibraryList {
  readonly token: string;
  readonly filters: GamesFilters;
  readonly loaded: number;
  readonly count: number;
  /** The last load of the list failed: what it shows is the list from before. */
  readonly loadFailed?: boolean;
}

const sameFilters = (a: GamesFilters, b: GamesFilters) => a.analyzed === b.analyzed && a.ownership === b.ownership && a.source === b.source;

/**
 * The place to resume when the library opens on `list`: only a place left on that very list
 * (same account, same filters, no page loaded or list reloaded since, its last load not failed) and only when the reader
 * comes back from the workspace; any other visit starts from the top with a fresh first page.
 */
export function placeToResume(place: LibraryPlace | null, list: LibraryList, previousPath: string | null): LibraryPlace | null {
  if (!place || previousPath !== '/' || list.count === 0 || list.loadFailed) return null;
  if (place.token !== list.token || place.loaded !== list.loaded || !sameFilters(place.filters, list.filters)) return null;
  return place;
}

let lastPlace: LibraryPlace | null = null;

/** Records the place the library is being left at. */
export function keepLibraryPlace(place: LibraryPlace): void {
  lastPlace = place;
}

export function keptLibraryPlace(): LibraryPlace | null {
  return lastPlace;
}
