import { importGame, listGames } from '../api/endpoints';
import type { GameListQuery } from '../api/wire';
import type { GamesActions, GamesFilters, StoreGet, StoreSet } from '../store/types';
import { startSessionFromGame } from './startSessionFromGame';

export const GAMES_PAGE_SIZE = 20;

/** The list query of a page: filters left at "all" are not sent. */
export function gamesQuery(filters: GamesFilters, offset: number): GameListQuery {
  const query: GameListQuery = { limit: GAMES_PAGE_SIZE, offset };
  if (filters.source !== 'all') query.source = filters.source;
  if (filters.analyzed !== 'all') query.analyzed = filters.analyzed === 'yes' ? 'true' : 'false';
  if (filters.ownership !== 'all') query.ownership = filters.ownership;
  return query;
}

const sameFilters = (a: GamesFilters, b: GamesFilters) =>
  a.ownership === b.ownership && a.source === b.source && a.analyzed === b.analyzed;

const messageOf = (err: unknown) => (err instanceof Error && err.message) || 'Failed to load games';

export function gamesActions(set: StoreSet, get: StoreGet): GamesActions {
  // Numbers the loads, so a failure restores the list only when no later load has begun.
  let lastLoad = 0;
  // Numbers the lists started afresh: a next page asked for one list never lands on a later one.
  let list = 0;
  // Loads under way; the list is loading until the last of them ends.
  let running = 0;
  return {
    async loadGames(filters = {}, reset = true) {
      const load = ++lastLoad;
      const listOfLoad = reset ? ++list : list;
      running++;
      const before = get();
      const effective = { ...before.gamesFilters, ...filters };
      const offset = reset ? 0 : before.gamesOffset;
      // Overlapping loads of one list (several syncs ending together) each fill it, the last
      // answer last; an answer meant for other filters, or a page for a list since emptied, is dropped.
      const stillWanted = () =>
        reset ? sameFilters(get().gamesFilters, effective) : listOfLoad === list;
      set(
        reset
          ? { isLoadingGames: true, gamesFilters: effective, gamesLoadError: null, games: [], gamesOffset: 0 }
          : { isLoadingGames: true, gamesFilters: effective, gamesLoadError: null },
      );
      try {
        const page = await listGames(gamesQuery(effective, offset));
        if (!stillWanted()) return;
        set((state) => ({
          games: reset ? page : [...state.games, ...page],
          gamesOffset: offset + page.length,
          gamesHasMore: page.length === GAMES_PAGE_SIZE,
          gamesLoadError: null,
        }));
      } catch (err) {
        // A failed load is reported and leaves the list as it was, so a service that is down
        // does not look like an empty library. A load overtaken by a later one, or by a sign-out,
        // reports nothing.
        if (load === lastLoad && get().token === before.token && stillWanted()) {
          set(
            reset
              ? {
                  gamesLoadError: messageOf(err),
                  games: before.games,
                  gamesOffset: before.gamesOffset,
                  gamesHasMore: before.gamesHasMore,
                  gamesFilters: before.gamesFilters,
                }
              : { gamesLoadError: messageOf(err) },
          );
        }
      } finally {
        running--;
        if (running === 0) set({ isLoadingGames: false });
      }
    },

    async loadMoreGames() {
      const { gamesHasMore, isLoadingGames } = get();
      if (!gamesHasMore || isLoadingGames) return;
      await get().loadGames({}, false);
    },

    addGameToList(game) {
      set((state) => ({ games: [game, ...state.games.filter((g) => g.id !== game.id)] }));
    },

    setGamesFilters(filters) {
      set((state) => ({ gamesFilters: { ...state.gamesFilters, ...filters } }));
    },

    startSessionFromGame: (game) => startSessionFromGame(set, get, game),

    async importGameFromUrl(url) {
      const game = await importGame({ url });
      get().addGameToList(game);
      return game;
    },
  };
}
