// The route modules of the service. To add one: create routes/<resource>.ts exporting
// `register(router: Router)`, which calls `router.add(METHOD, '/path/:param', handler)`
// for each endpoint (paths are relative to /api/v1), and append it to ROUTE_MODULES.
// Handlers get a RequestContext (context.ts); auth/session.ts `requireUser` gives
// the signed-in user, http/body.ts and http/validate.ts read and check bodies.
import type { Router } from '../http/router.js';
import * as auth from './auth.js';
import * as google from './google.js';
import * as games from './games.js';
import * as sessions from './sessions.js';
import * as chat from './chat.js';
import * as analysis from './analysis.js';
import * as chatStream from './chat-stream.js';
import * as sync from './sync.js';

interface RouteModule {
  register(router: Router): void;
}

export const ROUTE_MODULES: readonly RouteModule[] = [auth, google, games, sessions, chat, analysis, chatStream, sync];

export function registerRoutes(router: Router): void {
  for (const module of ROUTE_MODULES) module.register(router);
}
