import type { UserAccounts } from '../../api/wire';
import type { Orientation } from '../../store/types';

/** The value of a PGN header tag (tag name in any letter case), or null. */
export function pgnHeader(pgn: string | null | undefined, tag: 'White' | 'Black'): string | null {
  if (!pgn) return null;
  return new RegExp(`\\[${tag}\\s+"([^"]*)"\\]`, 'i').exec(pgn)?.[1] ?? null;
}

/** The user's own usernames on every linked site, lower-cased (followed accounts are not the user's). */
export function ownUsernames(accounts: UserAccounts | null | undefined): Set<string> {
  return new Set([...(accounts?.lichess_usernames ?? []), ...(accounts?.chessdotcom_usernames ?? [])].map((name) => name.toLowerCase()));
}

export function isOwnName(name: string | null, own: Set<string>): boolean {
  return name !== null && own.has(name.toLowerCase());
}

/** Black at the bottom only when the user played Black and not White. */
export function orientationFromPgn(pgn: string | null | undefined, accounts: UserAccounts | null | undefined): Orientation {
  const own = ownUsernames(accounts);
  return isOwnName(pgnHeader(pgn, 'Black'), own) && !isOwnName(pgnHeader(pgn, 'White'), own) ? 'black' : 'white';
}

/** A position alone as game text: its FEN tag and an open result. */
export function minimalPgn(fen: string): string {
  return `[FEN "${fen}"]\n\n*`;
}
