/** Shown when the updater, asked again at the moment of updating, has nothing to install. */
export const NO_UPDATE_TEXT = 'No update could be found to install. Please try again later.';
const UNKNOWN_FAILURE = 'The update failed.';

/**
 * The reason an update failed, as the host gave it ("Update failed: signature check failed",
 * "update check failed: …"), made into a sentence the window can show.
 */
export function updateFailureText(error: unknown): string {
  const raw = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const text = raw.trim();
  if (!text) return UNKNOWN_FAILURE;
  return text.charAt(0).toUpperCase() + text.slice(1);
}
