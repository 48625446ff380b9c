import type { StoreApi } from 'zustand';
import { syncGames } from '../api/endpoints';
import type { AppState, SyncActions } from '../store/types';

type Get = StoreApi<AppState>['getState'];

export function syncActions(get: Get): SyncActions {
  return {
    // A failed sync propagates to the caller and leaves the list alone.
    async syncPlatformGames(platform, username) {
      const answer = await syncGames(platform, username);
      await get().loadGames({}, true);
      return answer;
    },
  };
}
