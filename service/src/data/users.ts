// Users, their access tokens and linked chess-site usernames.
import type { Platform, UserAccounts, UserAccountsUpdate } from '../../../frontend/src/api/wire/index.js';
import type { Db } from '../db/database.js';
import { newId, nowIso } from './ids.js';

export interface User {
  id: string;
  email: string;
  password_hash: string | null;
  google_subject: string | null;
  google_email: string | null;
  discord_bot_enabled: number | null;
  show_onboarding_wizard: number;
}

export function createUser(db: Db, fields: { email: string; passwordHash: string | null; google?: { subject: string; email: string } }): User {
  const id = newId();
  db.prepare(
    `INSERT INTO users (id, email, password_hash, google_subject, google_email, created_at) VALUES (?, ?, ?, ?, ?, ?)`,
  ).run(id, fields.email, fields.passwordHash, fields.google?.subject ?? null, fields.google?.email ?? null, nowIso());
  return findUserById(db, id)!;
}

export const findUserById = (db: Db, id: string) => db.prepare('SELECT * FROM users WHERE id = ?').get(id) as User | undefined;
/**
 * The one form by which addresses are compared: compatibility-normalised (NFKC: a composed or
 * decomposed é, the Kelvin sign and K, the ligature ﬁ and fi are one) and case-folded.
 */
export const emailKey = (email: string): string => email.trim().normalize('NFKC').toLowerCase().normalize('NFKC');

/** The account whose address has the same key; addresses are stored as typed (NFKC-normalised). */
export function findUserByEmail(db: Db, email: string): User | undefined {
  const key = emailKey(email);
  // The column compares ASCII letters without case, through its index; addresses with other
  // characters are few and compared by key.
  const direct = db.prepare('SELECT * FROM users WHERE email = ?').get(key) as User | undefined;
  if (direct) return direct;
  const others = db.prepare("SELECT * FROM users WHERE email GLOB '*[^ -~]*'").all() as User[];
  return others.find((u) => emailKey(u.email) === key);
}
export const findUserByGoogleSubject = (db: Db, subject: string) =>
  db.prepare('SELECT * FROM users WHERE google_subject = ?').get(subject) as User | undefined;

/**
 * Sets a new password only if the stored one is still the one the caller checked: of
 * changes checked against the same password at once, one wins. False when another came first.
 */
export function replacePasswordHash(db: Db, userId: string, checked: string | null, hash: string): boolean {
  return db.prepare('UPDATE users SET password_hash = ? WHERE id = ? AND password_hash IS ?').run(hash, userId, checked).changes === 1;
}

export function setEmail(db: Db, userId: string, email: string): void {
  db.prepare('UPDATE users SET email = ? WHERE id = ?').run(email, userId);
}

export function setGoogleIdentity(db: Db, userId: string, google: { subject: string; email: string } | null): void {
  db.prepare('UPDATE users SET google_subject = ?, google_email = ? WHERE id = ?').run(google?.subject ?? null, google?.email ?? null, userId);
}

// ---- access tokens (stored as hashes only) ----

/** How long an access token signs its holder in; then the client asks the user to sign in again. */
export const TOKEN_LIFETIME_MS = 30 * 24 * 60 * 60 * 1000;

export function insertToken(db: Db, tokenHash: Buffer, userId: string): void {
  db.prepare('INSERT INTO access_tokens (token_hash, user_id, created_at) VALUES (?, ?, ?)').run(tokenHash, userId, nowIso());
}

export function findTokenOwner(db: Db, tokenHash: Buffer, now = Date.now()): { user: User; storedHash: Buffer } | undefined {
  const row = db
    .prepare(
      'SELECT t.token_hash AS stored_hash, t.created_at AS issued_at, u.* FROM access_tokens t JOIN users u ON u.id = t.user_id WHERE t.token_hash = ?',
    )
    .get(tokenHash) as (User & { stored_hash: Buffer; issued_at: string }) | undefined;
  if (!row) return undefined;
  const { stored_hash, issued_at, ...user } = row;
  if (!(Date.parse(issued_at) + TOKEN_LIFETIME_MS > now)) {
    db.prepare('DELETE FROM access_tokens WHERE token_hash = ?').run(stored_hash);
    return undefined;
  }
  return { user, storedHash: stored_hash };
}

/** Revokes every token of the user except `keep` (the one making the request). */
export function revokeOtherTokens(db: Db, userId: string, keep: Buffer): void {
  db.prepare('DELETE FROM access_tokens WHERE user_id = ? AND token_hash != ?').run(userId, keep);
}

// ---- linked chess-site usernames ----

export const USERNAME_LISTS = [
  { field: 'lichess_usernames', platform: 'lichess', followed: 0 },
  { field: 'chessdotcom_usernames', platform: 'chessdotcom', followed: 0 },
  { field: 'subscribed_lichess_usernames', platform: 'lichess', followed: 1 },
  { field: 'subscribed_chessdotcom_usernames', platform: 'chessdotcom', followed: 1 },
] as const satisfies readonly { field: keyof UserAccountsUpdate; platform: Platform; followed: 0 | 1 }[];

export type UsernameListField = (typeof USERNAME_LISTS)[number]['field'];

/** Replaces one list whole; names equal without regard to case are kept once. */
export function replaceUsernameList(db: Db, userId: string, field: UsernameListField, names: string[]): void {
  const list = USERNAME_LISTS.find((l) => l.field === field)!;
  const seen = new Set<string>();
  const unique = names.filter((n) => !seen.has(n.toLowerCase()) && seen.add(n.toLowerCase()));
  db.prepare('DELETE FROM linked_accounts WHERE user_id = ? AND platform = ? AND followed = ?').run(userId, list.platform, list.followed);
  const insert = db.prepare('INSERT INTO linked_accounts (user_id, platform, followed, position, username) VALUES (?, ?, ?, ?, ?)');
  unique.forEach((name, i) => insert.run(userId, list.platform, list.followed, i, name));
}

export function updateFlags(db: Db, userId: string, flags: { discord_bot_enabled?: boolean; show_onboarding_wizard?: boolean }): void {
  if (flags.discord_bot_enabled !== undefined)
    db.prepare('UPDATE users SET discord_bot_enabled = ? WHERE id = ?').run(flags.discord_bot_enabled ? 1 : 0, userId);
  if (flags.show_onboarding_wizard !== undefined)
    db.prepare('UPDATE users SET show_onboarding_wizard = ? WHERE id = ?').run(flags.show_onboarding_wizard ? 1 : 0, userId);
}

export function userAccountsRecord(db: Db, user: User): UserAccounts {
  const rows = db
    .prepare('SELECT platform, followed, username FROM linked_accounts WHERE user_id = ? ORDER BY position')
    .all(user.id) as { platform: Platform; followed: number; username: string }[];
  const listOf = (platform: Platform, followed: number) =>
    rows.filter((r) => r.platform === platform && r.followed === followed).map((r) => r.username);
  return {
    email: user.email,
    has_password: user.password_hash !== null,
    has_google: user.google_subject !== null,
    discord_bot_enabled: user.discord_bot_enabled !== 0,
    lichess_usernames: listOf('lichess', 0),
    chessdotcom_usernames: listOf('chessdotcom', 0),
    subscribed_lichess_usernames: listOf('lichess', 1),
    subscribed_chessdotcom_usernames: listOf('chessdotcom', 1),
    show_onboarding_wizard: user.show_onboarding_wizard !== 0,
  };
}

/** The user's own linked usernames on every site (followed accounts excluded). */
export function ownUsernames(db: Db, userId: string): string[] {
  return (db.prepare('SELECT username FROM linked_accounts WHERE user_id = ? AND followed = 0').all(userId) as { username: string }[]).map(
    (r) => r.username,
  );
}
