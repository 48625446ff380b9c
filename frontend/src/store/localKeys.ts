// Identifiers kept as plain text beside the persisted record; signing out removes them.
export const ACTIVE_COACHING_SESSION_KEY = 'active_coaching_session_id';
export const ACTIVE_THREAD_KEY = 'active_session_id';

type LocalKey = typeof ACTIVE_COACHING_SESSION_KEY | typeof ACTIVE_THREAD_KEY;

export function readLocalKey(key: LocalKey): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeLocalKey(key: LocalKey, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Losing the remembered id only skips the restore at the next start.
  }
}

export function removeLocalKey(key: LocalKey): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // As above.
  }
}
