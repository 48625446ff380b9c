import { fetchServiceConfig } from '../api/direct';
import { appVersion, checkForUpdate, installUpdate, restartApp } from '../bridge';
import type { StoreGet, StoreSet, UpdateActions } from '../store/types';

export function updateActions(set: StoreSet, get: StoreGet): UpdateActions {
  return {
    async checkForUpdate() {
      if (get().updateReady || get().updateBannerDismissed) return;
      try {
        const update = await checkForUpdate();
        // Update ready only ever turns on; a later empty answer leaves it set.
        if (update?.available === true) set({ updateReady: true });
      } catch (error) {
        console.error('Update check failed:', error);
      }
    },

    async loadCurrentVersion() {
      try {
        set({ currentVersion: await appVersion() });
      } catch (error) {
        console.error('Could not read the app version:', error);
      }
    },

    async loadServiceConfig() {
      try {
        set({ serviceConfig: await fetchServiceConfig() });
      } catch {
        // Unreachable or not JSON: the previous configuration stays.
      }
    },

    dismissUpdateBanner: () => set({ updateBannerDismissed: true }),

    async updateAndRestart() {
      if (get().updating) return;
      set({ updating: true });
      try {
        // Checked again: the update found earlier may have been withdrawn or superseded.
        const update = await checkForUpdate();
        // Nothing to install: the busy texts stay until the program restarts.
        if (update?.available !== true) return;
        await installUpdate();
        await restartApp();
      } catch (error) {
        console.error('Update failed:', error);
        set({ updating: false });
        throw error;
      }
    },
  };
}
