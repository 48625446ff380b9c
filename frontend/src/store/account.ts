import { getCoachingSession, getMe } from '../api/endpoints';
import { ACTIVE_COACHING_SESSION_KEY, ACTIVE_THREAD_KEY, readLocalKey, removeLocalKey } from './localKeys';
import { signedOutFields } from './signOut';
import type { FoundationActions, StoreGet, StoreSet } from './types';

export function accountActions(
  set: StoreSet,
  get: StoreGet,
): Pick<FoundationActions, 'setToken' | 'logout' | 'setUserAccounts' | 'loadUserAccounts' | 'initializeFromStorage' | 'setTheme'> {
  /**
   * Drops everything of the account that was signed in: its remembered session and thread,
   * the answer still arriving, and every store field that is not the machine's own. `next`
   * is the token of the account signing in instead, stored in the same update.
   */
  const forgetAccount = (next: string | null = null) => {
    removeLocalKey(ACTIVE_COACHING_SESSION_KEY);
    removeLocalKey(ACTIVE_THREAD_KEY);
    get().clearStream();
    set({ ...signedOutFields(), token: next });
  };

  return {
    setToken(token) {
      const previous = get().token;
      // No token is signing out; another account's token replaces the one signed in.
      if (token === null || (previous !== null && previous !== token)) forgetAccount(token);
      else set({ token });
    },

    logout: () => forgetAccount(),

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
