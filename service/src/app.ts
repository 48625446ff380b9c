// The HTTP application: routing, CORS, error shapes and request logging around the
// route modules listed in routes/index.ts.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Db } from './db/database.js';
import { HttpError } from './http/errors.js';
import { applyCors, answerPreflight } from './http/cors.js';
import { ClientAbortError, limitBody } from './http/body.js';
import { sendHtml, sendJson } from './http/respond.js';
import { publicPage } from './publicSite.js';
import { Reply, Router } from './http/router.js';
import { dirname, join } from 'node:path';
import { LinkConfirmations } from './auth/linkConfirmation.js';
import { Outbox } from './auth/mailbox.js';
import { RateLimiter } from './auth/rateLimit.js';
import { API_PREFIX, type ServiceOptions } from './options.js';
import type { AppContext } from './context.js';
import type { SiteClient } from './sites.js';
import { registerRoutes } from './routes/index.js';
import { authenticate } from './auth/session.js';
import { answerEarly, limitConnections, type ConnectionLimits } from './http/connections.js';
import { DOWNLOADS_PREFIX, serveDownload } from './downloads/site.js';

export interface App {
  server: Server;
  context: AppContext;
  /** Listens on 127.0.0.1; port 0 picks a free one. Resolves to the bound port. */
  listen(port?: number): Promise<number>;
  close(): Promise<void>;
}

export function createApp({ db, options, sites = null, connectionLimits }: {
  db: Db; options: ServiceOptions; sites?: SiteClient | null; connectionLimits?: Partial<ConnectionLimits>;
}): App {
  const context: AppContext = {
    db,
    options,
    sites,
    signInLimiter: new RateLimiter({ limit: 10, windowMs: 60_000 }),
    authorizeLimiter: new RateLimiter({ limit: 20, windowMs: 60_000 }),
    outbox: new Outbox(options.dbPath === ':memory:' ? null : join(dirname(options.dbPath), 'outbox')),
    linkConfirmations: new LinkConfirmations(),
    baseUrl: `http://127.0.0.1:${options.port}`,
  };
  const router = new Router();
  registerRoutes(router);

  // Timeouts are checked every second rather than every 30 s.
  const server = createServer({ connectionsCheckingInterval: 1000 }, (req, res) => {
    if (!guard.admit(req, res)) return;
    const started = process.hrtime.bigint();
    res.on('finish', () => {
      if (!options.log) return;
      const ms = Number(process.hrtime.bigint() - started) / 1e6;
      // Path only: queries and bodies may carry secrets.
      const path = (req.url ?? '').split('?')[0];
      process.stderr.write(`${req.method} ${path} ${res.statusCode} ${ms.toFixed(1)}ms\n`);
    });
    handle(router, context, req, res).catch((err) => fail(res, err));
  });
  const guard = limitConnections(server, (req, res) => isSignedIn(context, req, res), connectionLimits);

  return {
    server,
    context,
    listen(port = options.port) {
      return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
          server.off('error', reject);
          const bound = (server.address() as AddressInfo).port;
          context.baseUrl = `http://127.0.0.1:${bound}`;
          resolve(bound);
        });
      });
    },
    close() {
      return new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
    },
  };
}

async function handle(router: Router, app: AppContext, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const corsAllowed = applyCors(req, res, app.options.allowedOrigins);
  const url = new URL(req.url ?? '/', 'http://127.0.0.1');
  // HEAD is answered as GET; the server leaves out the body of an answer to HEAD.
  const method = req.method === 'HEAD' ? 'GET' : (req.method ?? 'GET');
  if (method === 'OPTIONS' && req.headers['access-control-request-method']) {
    answerPreflight(res, corsAllowed);
    return;
  }
  if (app.options.downloadsDir && url.pathname.startsWith(DOWNLOADS_PREFIX)) {
    serveDownload(app.options.downloadsDir, req, res, url.pathname);
    return;
  }
  const sitePage = method === 'GET' ? publicPage(url.pathname) : null;
  if (sitePage !== null) return sendHtml(res, 200, sitePage);
  if (url.pathname !== API_PREFIX && !url.pathname.startsWith(API_PREFIX + '/')) throw new HttpError(404, 'Not Found');
  const match = router.match(method, url.pathname.slice(API_PREFIX.length) || '/');
  if (match === null) throw new HttpError(404, 'Not Found');
  if (match === 'method') throw new HttpError(405, 'Method Not Allowed');
  limitBody(req, match.bodyLimit);

  const result = await match.handler({ req, res, app, params: match.params, query: url.searchParams });
  if (res.headersSent) return;
  if (result instanceof Reply) sendJson(res, result.status, result.body, result.headers);
  else if (result === undefined) {
    res.writeHead(204);
    res.end();
  } else sendJson(res, 200, result);
}

/** Whether the request carries a valid access token (a signed-in client gets longer to send). */
function isSignedIn(app: AppContext, req: IncomingMessage, res: ServerResponse): boolean {
  try {
    authenticate({ req, res, app, params: {}, query: new URLSearchParams() });
    return true;
  } catch {
    return false;
  }
}

function fail(res: ServerResponse, err: unknown): void {
  if (err instanceof ClientAbortError) {
    process.stderr.write(`${res.req.method} ${(res.req.url ?? '').split('?')[0]}: ${err.message}\n`);
    res.destroy();
    return;
  }
  if (res.headersSent) {
    res.destroy();
    return;
  }
  if (err instanceof HttpError) {
    const { Connection, ...headers } = err.headers;
    if (Connection === 'close') answerEarly(res);
    sendJson(res, err.status, { detail: err.detail }, headers);
    return;
  }
  process.stderr.write(`internal error: ${err instanceof Error ? (err.stack ?? err.message) : String(err)}\n`);
  sendJson(res, 500, { detail: 'Internal server error' });
}
