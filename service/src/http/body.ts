// Reading request bodies: the declared media type first, then the bytes, with a hard size limit.
import type { IncomingMessage } from 'node:http';
import { HttpError, invalid } from './errors.js';
import { MAX_JSON_DEPTH, nestsDeeperThan } from './json-depth.js';

/** Bodies that carry a whole game (a PGN of up to 1 MiB, JSON-escaped). */
export const GAME_BODY_LIMIT = 2 * 1024 * 1024;
/** Everything else: credentials, settings, ids and short texts. */
export const SMALL_BODY_LIMIT = 64 * 1024;

/** The limit of the endpoint a request was routed to, set before its handler runs. */
const routeLimits = new WeakMap<IncomingMessage, number>();

function formatSize(bytes: number): string {
  return bytes % (1024 * 1024) === 0 ? `${bytes / (1024 * 1024)} MiB` : `${Math.round(bytes / 1024)} KiB`;
}

/** True when the request carries body bytes (a declared length above zero, or a chunked body). */
function hasBody(req: IncomingMessage): boolean {
  if (req.headers['transfer-encoding'] !== undefined) return true;
  const declared = req.headers['content-length'];
  return declared !== undefined && declared !== '0';
}

/** The media type of the body without its parameters, in lower case ('' when not declared). */
function mediaType(req: IncomingMessage): string {
  return (req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
}

/**
 * Refuses a body of another media type before a byte of it is read. A page of any other
 * site can send text/plain or form posts without asking first (no CORS preflight); only
 * application/json makes the browser ask, and the answer says no to foreign origins.
 */
export function requireMediaType(req: IncomingMessage, expected: string): void {
  if (!hasBody(req) || mediaType(req) === expected) return;
  throw new HttpError(415, `Request body must be sent as ${expected}`, { Connection: 'close' });
}

/** The client closed the connection before its body had arrived: nothing went wrong here. */
export class ClientAbortError extends Error {
  constructor() {
    super('the client closed the connection while sending its body');
  }
}

const tooLarge = (limit: number) => new HttpError(413, `Request body is larger than ${formatSize(limit)}`, { Connection: 'close' });

/**
 * Gives the request its endpoint's body limit and refuses at once a body declared larger,
 * before authentication or any byte of it is read.
 */
export function limitBody(req: IncomingMessage, limit: number): void {
  routeLimits.set(req, limit);
  const declared = Number(req.headers['content-length']);
  if (Number.isFinite(declared) && declared > limit) throw tooLarge(limit);
}

export async function readRawBody(req: IncomingMessage, limit = routeLimits.get(req) ?? SMALL_BODY_LIMIT): Promise<Buffer> {
  const declared = Number(req.headers['content-length']);
  if (Number.isFinite(declared) && declared > limit) throw tooLarge(limit);
  const chunks: Buffer[] = [];
  let size = 0;
  try {
    for await (const chunk of req as AsyncIterable<Buffer>) {
      size += chunk.length;
      if (size > limit) throw tooLarge(limit);
      chunks.push(chunk);
    }
  } catch (err) {
    if (err instanceof HttpError || !req.destroyed) throw err;
    throw new ClientAbortError();
  }
  return Buffer.concat(chunks);
}

/** JSON body as an unknown value; no body at all reads as an empty object. */
export async function readJsonBody(req: IncomingMessage, limit?: number): Promise<unknown> {
  requireMediaType(req, 'application/json');
  const raw = await readRawBody(req, limit);
  if (nestsDeeperThan(raw)) throw invalid(['body', 0], `JSON nested more than ${MAX_JSON_DEPTH} levels deep`, 'json_invalid');
  const text = raw.toString('utf8');
  if (text.trim() === '') return {};
  try {
    return JSON.parse(text);
  } catch (err) {
    throw invalid(['body', 0], `JSON decode error: ${(err as Error).message.slice(0, 200)}`, 'json_invalid');
  }
}

/** An `application/x-www-form-urlencoded` body (the browser pages of the Google stand-in). */
export async function readFormBody(req: IncomingMessage, limit = 16 * 1024): Promise<URLSearchParams> {
  requireMediaType(req, 'application/x-www-form-urlencoded');
  return new URLSearchParams((await readRawBody(req, limit)).toString('utf8'));
}
