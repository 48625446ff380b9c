// Limits on connections, below the routes: how many one client may hold open, how slowly a
// request may be sent, and how long, shorter before sign-in. A client sending bytes at a
// trickle, or holding thousands of connections, would otherwise use up the service's file
// descriptors and memory without ever finishing a request.
import type { IncomingMessage, Server, ServerResponse } from 'node:http';
import type { Socket } from 'node:net';
import { sendJson } from './respond.js';

export interface ConnectionLimits {
  /** Connections one client address may hold open at once. */
  perClient: number;
  /** Slowest request body accepted, in bytes per second, averaged from the request's start… */
  minBytesPerSecond: number;
  /** …once this long has passed. */
  graceMs: number;
  /** Longest time to send a whole request (headers and body) without being signed in… */
  anonymousRequestMs: number;
  /** …and when signed in. */
  signedInRequestMs: number;
  /** Longest time to send the headers of a request. */
  headersMs: number;
  /** How long a connection closed after an early answer goes on reading what the client still sends. */
  lingerMs: number;
}

export const DEFAULT_CONNECTION_LIMITS: ConnectionLimits = {
  perClient: 256,
  minBytesPerSecond: 4 * 1024,
  graceMs: 5_000,
  anonymousRequestMs: 15_000,
  signedInRequestMs: 60_000,
  headersMs: 10_000,
  lingerMs: 5_000,
};

const CHECK_MS = 250;

/** Most of an unread body dropped after an early answer before the connection is closed instead. */
const MAX_DRAIN_BYTES = 64 * 1024 * 1024;

/** Counts the body bytes of `req` as they arrive, without taking them from whoever reads the body. */
function countBody(req: IncomingMessage): () => number {
  let received = 0;
  const push = req.push;
  req.push = function (this: IncomingMessage, chunk: unknown, encoding?: BufferEncoding) {
    if (chunk) received += (chunk as Buffer).length;
    return push.call(this, chunk, encoding);
  };
  return () => received;
}

const bodyCounters = new WeakMap<IncomingMessage, () => number>();

/**
 * Answers early without a reset: the client may still be sending a body that will not be read
 * (one over the size limit), and closing the connection under it would lose the answer (a
 * fetch client reports a reset, or sends its next request into the closed connection). The
 * rest of the body is read and dropped, and the connection stays usable; a body that goes
 * on for longer than `lingerMs`, or for many megabytes, gets the connection closed after all.
 */
export function answerEarly(res: ServerResponse, lingerMs = DEFAULT_CONNECTION_LIMITS.lingerMs): void {
  const req = res.req;
  if (req.complete) return;
  res.removeHeader('Connection');
  const received = bodyCounters.get(req) ?? countBody(req);
  const atAnswer = received();
  res.once('finish', () => {
    const socket = req.socket;
    if (!socket || req.complete) return;
    const check = setInterval(() => {
      if (req.complete || socket.destroyed) clearInterval(check);
      else if (received() - atAnswer > MAX_DRAIN_BYTES) {
        clearInterval(check);
        socket.destroy();
      }
    }, CHECK_MS);
    const timer = setTimeout(() => {
      clearInterval(check);
      if (!req.complete) socket.destroy();
    }, lingerMs);
    check.unref();
    timer.unref();
    req.once('end', () => {
      clearTimeout(timer);
      clearInterval(check);
    });
  });
}

/** Refuses a request that is sent too slowly or for too long, with a 408 when nothing was answered yet. */
function watchRequest(req: IncomingMessage, res: ServerResponse, limits: ConnectionLimits, signedIn: () => boolean): void {
  const started = performance.now();
  const socket = req.socket;
  const received = countBody(req);
  bodyCounters.set(req, received);
  let deadline: number | null = null;
  const stop = () => {
    clearInterval(timer);
    socket.off('close', stop);
  };
  const timer = setInterval(() => {
    if (req.complete || socket.destroyed) return stop();
    const elapsed = performance.now() - started;
    deadline ??= signedIn() ? limits.signedInRequestMs : limits.anonymousRequestMs;
    const rate = (received() * 1000) / elapsed;
    const tooSlow = elapsed > limits.graceMs && rate < limits.minBytesPerSecond;
    if (!tooSlow && elapsed <= deadline) return;
    stop();
    if (res.headersSent) {
      socket.destroy();
      return;
    }
    const detail = tooSlow
      ? `The request was sent too slowly (under ${limits.minBytesPerSecond} bytes a second)`
      : `The request took longer than ${+(deadline / 1000).toFixed(1)} s to send`;
    // A client this slow is not waited for any longer: the connection closes after the answer.
    sendJson(res, 408, { detail }, { Connection: 'close' });
  }, CHECK_MS);
  timer.unref();
  socket.once('close', stop);
}

/** True when the request announces body bytes (a declared length above zero, or a chunked body). */
const announcesBody = (req: IncomingMessage) =>
  req.headers['transfer-encoding'] !== undefined || (req.headers['content-length'] ?? '0') !== '0';

export interface ConnectionGuard {
  readonly limits: ConnectionLimits;
  /** Call first for every request: false when its connection was refused and nothing more is to be done. */
  admit(req: IncomingMessage, res: ServerResponse): boolean;
}

const refused = new WeakSet<Socket>();

/**
 * Applies the limits to every connection of `server`. A connection over the per-client
 * count is answered 503 at once and closed. `isSignedIn` tells a signed-in request apart
 * (it gets the longer time to send).
 */
export function limitConnections(
  server: Server,
  isSignedIn: (req: IncomingMessage, res: ServerResponse) => boolean,
  overrides: Partial<ConnectionLimits> = {}): ConnectionGuard {
  const limits = { ...DEFAULT_CONNECTION_LIMITS, ...overrides };
  server.headersTimeout = limits.headersMs;
  server.requestTimeout = Math.max(limits.anonymousRequestMs, limits.signedInRequestMs) + limits.graceMs;
  const open = new Map<string, number>();
  server.prependListener('connection', (socket: Socket) => {
    const client = socket.remoteAddress ?? '';
    const count = open.get(client) ?? 0;
    if (count >= limits.perClient) {
      refused.add(socket);
      const body = JSON.stringify({ detail: 'Too many connections from this client' });
      socket.on('error', () => {});
      socket.end(`HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 5\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
      setTimeout(() => socket.destroy(), limits.lingerMs).unref();
      return;
    }
    open.set(client, count + 1);
    socket.once('close', () => {
      const left = (open.get(client) ?? 1) - 1;
      if (left > 0) open.set(client, left);
      else open.delete(client);
    });
  });
  return {
    limits,
    admit(req, res) {
      if (refused.has(req.socket)) return false;
      if (!req.complete && announcesBody(req)) watchRequest(req, res, limits, () => isSignedIn(req, res));
      return true;
    },
  };
}
