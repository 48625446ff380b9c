// An orvalis://auth-link app link ties a Google address to whichever account is signed in. One
// that arrives unasked (sent by someone else, who could then sign in to this account with their
// own Google address) must do nothing: a link is completed only for the account that pressed
// "Connect with Google" in this run, once, and not long after.

/** How long after "Connect with Google" its app link is still taken. */
export const GOOGLE_LINK_INTENT_MS = 30 * 60_000;

let started: { account: string; at: number } | null = null;

/** Remembers that the account signed in with `sessionToken` has just started linking Google. */
export function markGoogleLinkStarted(sessionToken: string, now = Date.now()): void {
  started = { account: sessionToken, at: now };
}

/**
 * Whether an app link completing a Google link may be taken for the account signed in with
 * `sessionToken`; a yes is given once per start.
 */
export function takeGoogleLinkIntent(sessionToken: string | null, now = Date.now()): boolean {
  const intent = started;
  if (!intent || !sessionToken || intent.account !== sessionToken) return false;
  started = null;
  return now - intent.at >= 0 && now - intent.at <= GOOGLE_LINK_INTENT_MS;
}
