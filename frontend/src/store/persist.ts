import type { StoreFields } from './types';

export const PERSIST_KEY = 'chess-coach-desktop-store';
const PERSIST_VERSION = 0;
const PERSISTED = ['token', 'provider', 'theme'] as const;

export type PersistedFields = Pick<StoreFields, (typeof PERSISTED)[number]>;

/** The stored subset, or nothing when the record is absent, unreadable or of another version. */
export function readPersisted(storage: Storage): Partial<PersistedFields> {
  let record: unknown;
  try {
    const text = storage.getItem(PERSIST_KEY);
    if (text === null) return {};
    record = JSON.parse(text);
  } catch {
    return {};
  }
  if (record === null || typeof record !== 'object') return {};
  const { state, version } = record as { state?: unknown; version?: unknown };
  if (typeof version === 'number' && version !== PERSIST_VERSION) return {};
  if (state === null || typeof state !== 'object') return {};
  // Only the persisted fields: anything else in the record must not replace actions.
  const restored: Record<string, unknown> = {};
  for (const key of PERSISTED) {
    if (key in state) restored[key] = (state as Record<string, unknown>)[key];
  }
  return restored as Partial<PersistedFields>;
}

export function writePersisted(storage: Storage, state: PersistedFields): void {
  const record = { state: Object.fromEntries(PERSISTED.map((key) => [key, state[key]])), version: PERSIST_VERSION };
  try {
    storage.setItem(PERSIST_KEY, JSON.stringify(record));
  } catch {
    // A full or refused storage loses the preference, never the run.
  }
}
