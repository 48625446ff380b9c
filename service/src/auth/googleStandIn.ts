// The local stand-in for Google's consent screen. This service has no connection to
// Google, so the page asks which Google address to use; the identity is "local:<address>".
// Each identity has its own password, chosen the first time the address is used here, so
// knowing an address is not enough to sign in as its owner. Consent states and link grants
// are single-use random tokens stored as hashes; every answer of the consent form uses its
// state up, and a form shown again carries a new one for the same sign-in.
import type { GoogleAuthorizeSource } from '../../../frontend/src/api/wire/index.js';
import type { Db } from '../db/database.js';
import { nowIso } from '../data/ids.js';
import { emailKey } from '../data/users.js';
import { hashPassword, verifyAgainstDummy, verifyPassword } from './passwords.js';
import { hashToken, newToken } from './tokens.js';

const LIFETIME_MS = 10 * 60 * 1000;

export interface GoogleIdentity {
  subject: string;
  email: string;
}

export const identityForEmail = (email: string): GoogleIdentity => ({ subject: `local:${emailKey(email)}`, email });

/** An identity's password check: 'new' when the address has never been used here. */
export type SecretCheck = 'new' | 'match' | 'wrong';

export async function checkIdentitySecret(db: Db, subject: string, secret: string): Promise<SecretCheck> {
  const row = db.prepare('SELECT secret_hash FROM google_identities WHERE subject = ?').get(subject) as { secret_hash: string } | undefined;
  if (!row) {
    await verifyAgainstDummy(secret); // the same time either way: whether an address is known is not told by timing
    return 'new';
  }
  return (await verifyPassword(secret, row.secret_hash)) ? 'match' : 'wrong';
}

/**
 * Gives a new identity its password. False when another request claimed the address
 * first; the caller then checks the secret against that one.
 */
export async function claimIdentity(db: Db, subject: string, secret: string): Promise<boolean> {
  const hash = await hashPassword(secret);
  const done = db
    .prepare('INSERT INTO google_identities (subject, secret_hash, created_at) VALUES (?, ?, ?) ON CONFLICT (subject) DO NOTHING')
    .run(subject, hash, nowIso());
  return done.changes === 1;
}

export function createConsent(db: Db, source: GoogleAuthorizeSource, now = Date.now()): string {
  const { token, hash } = newToken();
  db.prepare('DELETE FROM google_consents WHERE expires_at < ?').run(now);
  db.prepare('INSERT INTO google_consents (state_hash, source, expires_at) VALUES (?, ?, ?)').run(hash, source, now + LIFETIME_MS);
  return token;
}

/** The source of a pending consent, or null when the state is unknown or expired. */
export function peekConsent(db: Db, state: string, now = Date.now()): GoogleAuthorizeSource | null {
  const row = db.prepare('SELECT source, expires_at FROM google_consents WHERE state_hash = ?').get(hashToken(state)) as
    | { source: GoogleAuthorizeSource; expires_at: number }
    | undefined;
  return row && row.expires_at >= now ? row.source : null;
}

/** Uses up a consent state; returns its source, or null when it was unknown, expired or already used. */
export function consumeConsent(db: Db, state: string, now = Date.now()): GoogleAuthorizeSource | null {
  const row = db.prepare('DELETE FROM google_consents WHERE state_hash = ? RETURNING source, expires_at').get(hashToken(state)) as
    | { source: GoogleAuthorizeSource; expires_at: number }
    | undefined;
  return row && row.expires_at >= now ? row.source : null;
}

/**
 * Uses up a consent state and gives the same sign-in a new one, with the same purpose and
 * the same end of life, for the form shown again after a refused attempt. Null when the
 * state was unknown, expired or already used.
 */
export function renewConsent(db: Db, state: string, now = Date.now()): { state: string; source: GoogleAuthorizeSource } | null {
  return db.transaction(() => {
    const row = db.prepare('DELETE FROM google_consents WHERE state_hash = ? RETURNING source, expires_at').get(hashToken(state)) as
      | { source: GoogleAuthorizeSource; expires_at: number }
      | undefined;
    if (!row || row.expires_at < now) return null;
    const { token, hash } = newToken();
    db.prepare('INSERT INTO google_consents (state_hash, source, expires_at) VALUES (?, ?, ?)').run(hash, row.source, row.expires_at);
    return { state: token, source: row.source };
  })();
}

export function createLinkGrant(db: Db, identity: GoogleIdentity, now = Date.now()): string {
  const { token, hash } = newToken();
  db.prepare('DELETE FROM google_link_grants WHERE expires_at < ?').run(now);
  db.prepare('INSERT INTO google_link_grants (grant_hash, google_subject, google_email, expires_at) VALUES (?, ?, ?, ?)').run(
    hash,
    identity.subject,
    identity.email,
    now + LIFETIME_MS,
  );
  return token;
}

export function consumeLinkGrant(db: Db, grant: string, now = Date.now()): GoogleIdentity | null {
  const row = db
    .prepare('DELETE FROM google_link_grants WHERE grant_hash = ? RETURNING google_subject, google_email, expires_at')
    .get(hashToken(grant)) as { google_subject: string; google_email: string; expires_at: number } | undefined;
  return row && row.expires_at >= now ? { subject: row.google_subject, email: row.google_email } : null;
}
