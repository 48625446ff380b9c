import { useEffect } from 'react';
import { useAppStore } from '../store';

/** Start-up and focus effects of the root view: version, service configuration, update check. */
export function useUpdateLifecycle(): void {
  useEffect(() => {
    const { checkForUpdate, loadCurrentVersion, loadServiceConfig } = useAppStore.getState();
    void checkForUpdate();
    void loadCurrentVersion();
    void loadServiceConfig();
    const onFocus = () => {
      const state = useAppStore.getState();
      void state.loadServiceConfig();
      void state.checkForUpdate();
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);
}
