import { syncGames } from '../api/endpoints';
import type { StoreGet, SyncActions } from '../store/types';

export function syncActions(get: StoreGet): SyncActions {
  return {
    // A failed sync propagates to the caller and leaves the list alone.
    async syncPlatformGames(platform, username) {
      const answer = await syncGames(platform, username);
      await get().loadGames({}, true);
      return answer;
    },
  };
}
