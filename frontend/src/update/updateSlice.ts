import { fetchServiceConfig } from '../api/direct';
import { appVersion, checkForUpdate, installUpdate, restartApp } from '../bridge';
import type { StoreGet, StoreSet, UpdateActions } from '../store/types';
import { NO_UPDATE_TEXT, updateFailureText } from './failureText';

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
      set({ updating: true, updateError: null });
      try {
        // Checked again: the update found earlier may have been withdrawn or superseded.
        const update = await checkForUpdate();
        // Nothing to install is a failure too: busy texts until a restart that never comes would say nothing.
        if (update?.available !== true) throw new Error(NO_UPDATE_TEXT);
        await installUpdate();
        await restartApp();
      } catch (error) {
        console.error('Update failed:', error);
        set({ updating: false, updateError: updateFailureText(error) });
        throw error;
      }
    },
  };
}
