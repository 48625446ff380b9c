import { useCallback, useRef, useState } from 'react';
import { updateMe } from '../api';
import { useAppStore } from '../store';

/**
 * Asks the service to stop showing the wizard. Runs once: later calls do nothing.
 * When the service cannot be told, the wizard is hidden for this run only.
 */
export function useFinishOnboarding() {
  const [finishing, setFinishing] = useState(false);
  const started = useRef(false);

  const finish = useCallback(async () => {
    if (started.current) return;
    started.current = true;
    setFinishing(true);
    const { setUserAccounts } = useAppStore.getState();
    try {
      setUserAccounts(await updateMe({ show_onboarding_wizard: false }));
    } catch {
      const record = useAppStore.getState().userAccounts;
      if (record) setUserAccounts({ ...record, show_onboarding_wizard: false });
    }
  }, []);

  return { finishing, finish };
}
