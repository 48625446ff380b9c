import { getCoachingSession, getMe } from '../api/endpoints';
import { ACTIVE_COACHING_SESSION_KEY, readLocalKey, removeLocalKey } from './localKeys';
import type { FoundationActions, StoreGet, StoreSet } from './types';

export function accountActions(
  set: StoreSet,
  get: StoreGet,
): Pick<FoundationActions, 'setToken' | 'logout' | 'setUserAccounts' | 'loadUserAccounts' | 'initializeFromStorage' | 'setTheme'> {
  return {
    setToken: (token) => set({ token }),

    logout: () => set({ token: null, userAccounts: null }),

    setUserAccounts: (userAccounts) => set({ userAccounts }),

    async loadUserAccounts() {
      try {
        set({ userAccounts: await getMe() });
      } catch {
        // Background reload: the previous record stays; a 401 has already signed out.
      }
    },

    async initializeFromStorage() {
      await get().loadUserAccounts();
      const id = readLocalKey(ACTIVE_COACHING_SESSION_KEY);
      if (!id) return;
      try {
        const session = await getCoachingSession(id);
        if (session.status !== 'active') {
          removeLocalKey(ACTIVE_COACHING_SESSION_KEY);
          return;
        }
        await get().resumeCoachingSession(session);
      } catch {
        removeLocalKey(ACTIVE_COACHING_SESSION_KEY);
      }
    },

    setTheme(theme) {
      document.documentElement.setAttribute('data-theme', theme);
      set({ theme });
    },
  };
}
