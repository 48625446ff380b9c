// Confirmation codes for Google addresses connected to an account before addresses had
// passwords here. Such an address is unclaimed, so knowing it must not be enough: the code
// goes to the account's own e-mail address, and only its reader can claim the address.
import { randomInt, timingSafeEqual } from 'node:crypto';
import { hashToken } from './tokens.js';

const LIFETIME_MS = 15 * 60 * 1000;
const MAX_TRIES = 5;

interface Pending {
  hash: Buffer;
  expiresAt: number;
  tries: number;
}

export type CodeCheck = 'ok' | 'wrong' | 'none';

export class LinkConfirmations {
  private readonly pending = new Map<string, Pending>();

  /** A new code for the identity (replacing any earlier one), in clear for the message. */
  issue(subject: string, now = Date.now()): string {
    const code = String(randomInt(0, 100_000_000)).padStart(8, '0');
    this.prune(now);
    this.pending.set(subject, { hash: hashToken(code), expiresAt: now + LIFETIME_MS, tries: 0 });
    return code;
  }

  /** Checks a typed code; a right one is used up, and a code stops working after a few wrong tries. */
  check(subject: string, code: string, now = Date.now()): CodeCheck {
    const entry = this.pending.get(subject);
    if (!entry || entry.expiresAt < now || entry.tries >= MAX_TRIES) return 'none';
    if (timingSafeEqual(entry.hash, hashToken(code.replace(/\s+/g, '')))) {
      this.pending.delete(subject);
      return 'ok';
    }
    entry.tries++;
    return 'wrong';
  }

  private prune(now: number): void {
    for (const [subject, entry] of this.pending) if (entry.expiresAt < now) this.pending.delete(subject);
  }
}
