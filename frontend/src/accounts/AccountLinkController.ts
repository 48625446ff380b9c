import { useCallback, useMemo, useRef, useState } from 'react';
import { updateMe, validatePlatformUsername } from '../api/endpoints';
import type { Platform, UserAccounts } from '../api/wire';
import { useAppStore } from '../store';
import { accountInputKey, usernameList, usernameListField, type AccountInputKey } from './usernameLists';

export const ALREADY_LINKED = 'Already linked';

/** Link and unlink logic shared by the settings editor and the library's Link dialog. */
export interface AccountLinkController {
  /** The text typed per input key. */
  input: Readonly<Partial<Record<AccountInputKey, string>>>;
  /** A link request is running for the key. */
  busy: Readonly<Partial<Record<AccountInputKey, boolean>>>;
  /** The message shown under the key's input. */
  error: Readonly<Partial<Record<AccountInputKey, string | null>>>;
  setInput(key: AccountInputKey, text: string): void;
  /** Validates the typed name, appends it to its list and starts its synchronisation. */
  link(platform: Platform, followed: boolean): Promise<void>;
  /** Removes the entries spelled exactly `username` from the list; failures change nothing. */
  unlink(platform: Platform, followed: boolean, username: string): Promise<void>;
}

export interface AccountLinkOptions {
  /** The record worked on: the store's `userAccounts` or a page's own copy. */
  record: UserAccounts | null;
  /** Called with every record the service returns. */
  onRecordUpdated?: (record: UserAccounts) => void;
  /** Shown for a failed link whose error carries no message ("Failed" unless given). */
  linkFailedText?: string;
}

const messageOf = (err: unknown, fallback: string) => (err instanceof Error && err.message) || fallback;

export function useAccountLinkController({ record, onRecordUpdated, linkFailedText = 'Failed' }: AccountLinkOptions): AccountLinkController {
  const [input, setInputs] = useState<Partial<Record<AccountInputKey, string>>>({});
  const [busy, setBusy] = useState<Partial<Record<AccountInputKey, boolean>>>({});
  const [error, setErrors] = useState<Partial<Record<AccountInputKey, string | null>>>({});
  // The latest values, so a link that awaits reads the record and text of now, not of its render.
  const latest = useRef({ record, onRecordUpdated, input, linkFailedText });
  latest.current = { record, onRecordUpdated, input, linkFailedText };
  // Keys with a link under way, known at once: Enter pressed again in the input, unlike the
  // disabled button, would otherwise validate the name a second time and then find it linked.
  const running = useRef(new Set<AccountInputKey>());

  const setInput = useCallback((key: AccountInputKey, text: string) => {
    setInputs((current) => ({ ...current, [key]: text }));
  }, []);

  const accept = useCallback((updated: UserAccounts) => {
    useAppStore.getState().setUserAccounts(updated);
    latest.current.onRecordUpdated?.(updated);
  }, []);

  const link = useCallback(
    async (platform: Platform, followed: boolean) => {
      const key = accountInputKey(platform, followed);
      const name = (latest.current.input[key] ?? '').trim();
      if (!name || !latest.current.record || running.current.has(key)) return;
      running.current.add(key);
      setBusy((current) => ({ ...current, [key]: true }));
      setErrors((current) => ({ ...current, [key]: null }));
      try {
        const { username } = await validatePlatformUsername(platform, name);
        const list = usernameList(latest.current.record, platform, followed);
        if (list.some((existing) => existing.toLowerCase() === username.toLowerCase())) {
          setErrors((current) => ({ ...current, [key]: ALREADY_LINKED }));
          return;
        }
        const updated = await updateMe({ [usernameListField(platform, followed)]: [...list, username] });
        accept(updated);
        setInputs((current) => ({ ...current, [key]: '' }));
        useAppStore.getState().syncPlatformGames(platform, username).catch(() => undefined);
      } catch (err) {
        setErrors((current) => ({ ...current, [key]: messageOf(err, latest.current.linkFailedText) }));
      } finally {
        running.current.delete(key);
        setBusy((current) => ({ ...current, [key]: false }));
      }
    },
    [accept],
  );

  const unlink = useCallback(
    async (platform: Platform, followed: boolean, username: string) => {
      const current = latest.current.record;
      if (!current) return;
      const list = usernameList(current, platform, followed).filter((name) => name !== username);
      try {
        accept(await updateMe({ [usernameListField(platform, followed)]: list }));
      } catch {
        // The chip stays; nothing changed on the service.
      }
    },
    [accept],
  );

  return useMemo(() => ({ input, busy, error, setInput, link, unlink }), [input, busy, error, setInput, link, unlink]);
}
