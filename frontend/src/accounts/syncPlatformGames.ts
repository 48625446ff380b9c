import type { Platform } from '../api/wire';
import { useAppStore } from '../store';

/** Asks the service to fetch the account's games, then reloads the library's first page; failures propagate. */
export const syncPlatformGames = (platform: Platform, username: string) =>
  useAppStore.getState().syncPlatformGames(platform, username);
