import type { Platform, UserAccounts } from '../api/wire';

export type UsernameListField =
  | 'lichess_usernames'
  | 'chessdotcom_usernames'
  | 'subscribed_lichess_usernames'
  | 'subscribed_chessdotcom_usernames';

/** The record field holding a platform's own (or followed) usernames; anything but Lichess is Chess.com. */
export function usernameListField(platform: Platform, followed: boolean): UsernameListField {
  const site = platform === 'lichess' ? 'lichess' : 'chessdotcom';
  return followed ? `subscribed_${site}_usernames` : `${site}_usernames`;
}

/** A list the service left out counts as empty. */
export function usernameList(record: UserAccounts | null | undefined, platform: Platform, followed: boolean): string[] {
  return record?.[usernameListField(platform, followed)] ?? [];
}

/** The own accounts, Lichess names first: the order of synchronisation and of the sync buttons. */
export function ownAccounts(record: UserAccounts | null | undefined): { platform: Platform; username: string }[] {
  return (['lichess', 'chessdotcom'] as const).flatMap((platform) =>
    usernameList(record, platform, false).map((username) => ({ platform, username })),
  );
}

/** One line about the own accounts, for the settings page. */
export function accountsSummary(record: UserAccounts | null | undefined): string {
  if (!record) return 'Loading…';
  const names = ownAccounts(record).map((account) => account.username);
  if (names.length === 0) return 'No accounts linked';
  if (names.length === 1) return names[0];
  return `${names[0]} +${names.length - 1} more`;
}

/** The key of a link input: the platform, or "sub_" and the platform for a followed account. */
export type AccountInputKey = Platform | `sub_${Platform}`;

export const accountInputKey = (platform: Platform, followed: boolean): AccountInputKey =>
  followed ? `sub_${platform}` : platform;
