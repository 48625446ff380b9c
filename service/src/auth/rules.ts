// Checks on what users type as e-mail addresses, passwords and chess-site usernames.
import type { Platform } from '../../../frontend/src/api/wire/index.js';
import { invalid } from '../http/errors.js';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const PASSWORD_MIN = 8;
export const PASSWORD_MAX = 256;

/** The address as it is stored and shown: trimmed and NFKC-normalised (compared by `emailKey`). */
export function checkEmail(email: string, field: string): string {
  const trimmed = email.trim().normalize('NFKC');
  if (trimmed.length > 254 || !EMAIL.test(trimmed)) throw invalid(['body', field], 'Enter a valid e-mail address');
  return trimmed;
}

export function checkNewPassword(password: string, field: string): string {
  if (password.length < PASSWORD_MIN) throw invalid(['body', field], `Password must be at least ${PASSWORD_MIN} characters`);
  if (password.length > PASSWORD_MAX) throw invalid(['body', field], `Password must be at most ${PASSWORD_MAX} characters`);
  return password;
}

// Lichess: 2-30 letters, digits, "_" or "-", starting with a letter or digit; Chess.com: 3-25 of the same.
const USERNAME: Record<Platform, RegExp> = {
  lichess: /^[A-Za-z0-9][A-Za-z0-9_-]{1,29}$/,
  chessdotcom: /^[A-Za-z0-9][A-Za-z0-9_-]{2,24}$/,
};

export function isUsernameShape(platform: Platform, username: string): boolean {
  return USERNAME[platform].test(username);
}

export const siteName = (platform: Platform) => (platform === 'lichess' ? 'Lichess' : 'Chess.com');

/** Longest part of a refused name repeated in the message. */
const NAME_ECHO = 40;

/**
 * The one check on a chess-site username, wherever one is read (checking it, storing it in a
 * profile list, synchronising its games): the reason it is refused, or null.
 */
export function usernameProblem(platform: Platform, username: string): string | null {
  if (isUsernameShape(platform, username)) return null;
  const shown = username.length > NAME_ECHO ? `${username.slice(0, NAME_ECHO)}…` : username;
  return `"${shown}" is not a valid ${siteName(platform)} username`;
}

/** Longer than any site's names: refused by its length alone, without echoing it. */
const USERNAME_MAX = 100;
/** What a request may carry as one name before trimming; the body's own cap bounds the rest. */
export const RAW_USERNAME_MAX = 1000;

/**
 * Reads a chess-site username wherever one arrives (checking it, a profile list, synchronising):
 * trimmed first, then one rule, and a refusal is one 422 naming the field.
 */
export function readUsername(platform: Platform, raw: string): { name: string; problem: string | null } {
  const name = raw.trim();
  const problem = name.length > USERNAME_MAX ? `String should have at most ${USERNAME_MAX} characters` : usernameProblem(platform, name);
  return { name, problem };
}

/** The trimmed name of a username field, or a 422 naming the field and the reason. */
export function requireUsername(platform: Platform, raw: string, loc: (string | number)[]): string {
  const { name, problem } = readUsername(platform, raw);
  if (problem) throw invalid(loc, problem);
  return name;
}
