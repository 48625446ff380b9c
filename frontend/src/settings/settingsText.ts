import type { UserAccounts } from '../api/wire';

// What the settings page's rows say, from the record and the update state.

/** A line under a row or form: green when it reports success, red otherwise. */
export interface SettingsMessage {
  success: boolean;
  text: string;
}

export type SignInMethods = 'email & Google' | 'Google' | 'email & password';

export function signInMethods(record: Pick<UserAccounts, 'has_google' | 'has_password'>): SignInMethods {
  if (record.has_google) return record.has_password ? 'email & Google' : 'Google';
  return 'email & password';
}

/** Absent counts as on. */
export const discordBotEnabled = (record: Pick<UserAccounts, 'discord_bot_enabled'>) => record.discord_bot_enabled !== false;

/** "v1.2.3 → v1.3.0", "v1.2.3", or "…" until the installed version is known. */
export function versionDetail(installed: string, latest: string | null): string {
  if (!installed) return '…';
  return latest ? `v${installed} → v${latest}` : `v${installed}`;
}

export type VersionControl = 'restart' | 'unknown' | 'up-to-date';

/** `updateAvailable` is null until the service's configuration is known. */
export function versionControl(updateReady: boolean, updateAvailable: boolean | null): VersionControl {
  if (updateReady || updateAvailable === true) return 'restart';
  return updateAvailable === null ? 'unknown' : 'up-to-date';
}

export const MIN_PASSWORD_LENGTH = 8;

export const canSaveEmail = (newEmail: string, currentPassword: string, saving: boolean) =>
  !saving && newEmail.trim() !== '' && currentPassword !== '';

export const canSavePassword = (currentPassword: string, newPassword: string, saving: boolean) =>
  !saving && currentPassword !== '' && newPassword.length >= MIN_PASSWORD_LENGTH;

/** The message of a failure, or the screen's own fallback when it has none. */
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}
