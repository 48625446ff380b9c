import { useAppStore } from '../store';
import { isBlocked, isUpdateAvailable, latestVersion } from './state';

/** Whether the running version is below the service's minimum. */
export function useUpdateBlocked(): boolean {
  return useAppStore(isBlocked);
}

/** What the settings page's version row shows and does. */
export function useUpdateState() {
  const updateReady = useAppStore((state) => state.updateReady);
  const updating = useAppStore((state) => state.updating);
  const currentVersion = useAppStore((state) => state.currentVersion);
  const updateAvailable = useAppStore(isUpdateAvailable);
  const latest = useAppStore(latestVersion);
  const updateError = useAppStore((state) => state.updateError);
  const onRestartToUpdate = useAppStore((state) => state.updateAndRestart);
  return { updateReady, updating, updateError, currentVersion, updateAvailable, latestVersion: latest, onRestartToUpdate };
}
