import { listGames } from '../api/endpoints';
import type { GameListQuery } from '../api/wire';
import type { GamesActions, GamesFilters, StoreGet, StoreSet } from '../store/types';

export const GAMES_PAGE_SIZE = 20;

/** The list query of a page: filters left at "all" are not sent. */
export function gamesQuery(filters: GamesFilters, offset: number): GameListQuery {
  const query: GameListQuery = { limit: GAMES_PAGE_SIZE, offset };
  if (filters.source !== 'all') query.source = filters.source;
  if (filters.analyzed !== 'all') query.analyzed = filters.analyzed === 'yes' ? 'true' : 'false';
  if (filters.ownership !== 'all') query.ownership = filters.ownership;
  return query;
}

export function gamesActions(set: StoreSet, get: StoreGet): GamesActions {
  return {
    async loadGames(filters = {}, reset = true) {
      const effective = { ...get().gamesFilters, ...filters };
      const offset = reset ? 0 : get().gamesOffset;
      set(
        reset
          ? { isLoadingGames: true, gamesFilters: effective, games: [], gamesOffset: 0 }
          : { isLoadingGames: true, gamesFilters: effective },
      );
      try {
        const page = await listGames(gamesQuery(effective, offset));
        set((state) => ({
          games: reset ? page : [...state.games, ...page],
          gamesOffset: offset + page.length,
          gamesHasMore: page.length === GAMES_PAGE_SIZE,
        }));
      } catch {
        // The list stays as it is; the page shows what it has.
      } finally {
        set({ isLoadingGames: false });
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
  };
}
