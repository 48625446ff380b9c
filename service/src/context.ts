// What every handler is given: the running service's shared state and the request at hand.
// Routes, auth and the analysis services depend on these types, so they live apart from
// the app that assembles them and from the router that dispatches to handlers.
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { LinkConfirmations } from './auth/linkConfirmation.js';
import type { Outbox } from './auth/mailbox.js';
import type { RateLimiter } from './auth/rateLimit.js';
import type { Db } from './db/database.js';
import type { ServiceOptions } from './options.js';
import type { SiteClient } from './sites.js';

/** Shared by every handler of one running service. */
export interface AppContext {
  db: Db;
  options: ServiceOptions;
  sites: SiteClient | null;
  signInLimiter: RateLimiter;
  /** Google sign-ins started per client address (each keeps a pending consent for minutes). */
  authorizeLimiter: RateLimiter;
  /** Where messages to users' e-mail addresses go. */
  outbox: Outbox;
  /** Codes that confirm a Google address connected before addresses had passwords. */
  linkConfirmations: LinkConfirmations;
  /** The service's own address, e.g. http://127.0.0.1:8787 (set once listening). */
  baseUrl: string;
}

export interface RequestContext {
  req: IncomingMessage;
  res: ServerResponse;
  app: AppContext;
  /** Decoded path parameters of the matched pattern. */
  params: Record<string, string>;
  query: URLSearchParams;
}

/**
 * A handler returns the JSON body of a 200 answer, a `Reply` for any other status, or
 * nothing for 204. A handler that writes to `ctx.res` itself (streams, HTML pages) must
 * send its headers before it returns; the app then adds nothing.
 */
export type Handler = (ctx: RequestContext) => unknown;
