// What the client needs of the signed-in session, handed over once at start-up
// by whoever owns the session, so this folder depends on nothing above it.

export interface SessionAccess {
  /** The bearer token of the signed-in user, or null when signed out. */
  token(): string | null;
  /** Called when the service refuses the token (401): the session has ended. */
  onUnauthorised(): void;
}

const signedOut: SessionAccess = { token: () => null, onUnauthorised: () => {} };

let session: SessionAccess = signedOut;

/** Connects the client to the session; later requests read the token through it. */
export function connectSession(access: SessionAccess): void {
  session = access;
}

export const sessionToken = (): string | null => session.token();

export const endSession = (): void => session.onUnauthorised();
