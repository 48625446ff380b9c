// Requests to the chess sites: bounded in time (the whole exchange, body included) and in
// size, and every failure turned into a message the user can act on ("Could not reach
// lichess.org …").
import { HttpError } from '../http/errors.js';

/** Larger than a busy player's month of games on Chess.com; a site sending more is not answering a question of ours. */
export const MAX_SITE_ANSWER_BYTES = 8 * 1024 * 1024;

export interface SiteRequest {
  /** The site's name in messages, e.g. "lichess.org". */
  site: string;
  url: string;
  accept: string;
  /** Longest wait for the whole answer, from sending the request to its last byte. */
  timeoutMs: number;
  /** Largest answer read; more is refused (MAX_SITE_ANSWER_BYTES by default). */
  maxBytes?: number;
}

/** A 404 from the site; the caller knows what was missing. */
export class SiteNotFound extends Error {}

const seconds = (ms: number) => +(ms / 1000).toFixed(1);
const megabytes = (bytes: number) => +(bytes / (1024 * 1024)).toFixed(1);

const noAnswer = (req: SiteRequest) => new HttpError(504, `Could not reach ${req.site}: no answer within ${seconds(req.timeoutMs)} s`);

/**
 * Reads a body chunk by chunk, giving up as soon as it grows past `maxBytes` or the signal
 * fires: an endless or very slow answer costs neither memory nor time beyond the limits.
 */
async function readCapped(body: ReadableStream<Uint8Array>, req: SiteRequest, signal: AbortSignal): Promise<string> {
  const maxBytes = req.maxBytes ?? MAX_SITE_ANSWER_BYTES;
  const reader = body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  const aborted = new Promise<never>((_, reject) => {
    const fire = () => reject(noAnswer(req));
    if (signal.aborted) fire();
    else signal.addEventListener('abort', fire, { once: true });
  });
  aborted.catch(() => {});
  try {
    for (;;) {
      let next: Awaited<ReturnType<typeof reader.read>>;
      try {
        next = await Promise.race([reader.read(), aborted]);
      } catch (err) {
        if (err instanceof HttpError) throw err;
        if (signal.aborted) throw noAnswer(req);
        throw new HttpError(504, `Could not reach ${req.site}: the answer was cut off`);
      }
      if (next.done) break;
      size += next.value.byteLength;
      if (size > maxBytes) {
        throw new HttpError(502, `${req.site} sent an answer larger than ${megabytes(maxBytes)} MB; it was not read`);
      }
      chunks.push(next.value);
    }
  } finally {
    reader.cancel().catch(() => {});
  }
  return Buffer.concat(chunks, size).toString('utf8');
}

/** The response body as text; throws HttpError 502/504 when the site fails, SiteNotFound on 404. */
export async function siteText(req: SiteRequest): Promise<string> {
  const signal = AbortSignal.timeout(req.timeoutMs);
  let res: Response;
  try {
    res = await fetch(req.url, {
      headers: { Accept: req.accept, 'User-Agent': 'VeltraneChessCoach' },
      signal,
      redirect: 'error',
    });
  } catch (err) {
    const timedOut = err instanceof DOMException && err.name === 'TimeoutError';
    if (timedOut) throw noAnswer(req);
    const cause = err instanceof Error && err.cause instanceof Error ? err.cause.message : String(err);
    throw new HttpError(502, `Could not reach ${req.site}: ${cause}`);
  }
  // Error answers are not read: the connection is let go at once.
  const discard = () => res.body?.cancel().catch(() => {});
  if (res.status === 404) {
    discard();
    throw new SiteNotFound();
  }
  if (res.status === 429) {
    discard();
    throw new HttpError(503, `${req.site} is limiting requests right now; please try again in a minute`);
  }
  if (!res.ok) {
    discard();
    throw new HttpError(502, `${req.site} answered with an error (HTTP ${res.status})`);
  }
  const declared = Number(res.headers.get('content-length'));
  const maxBytes = req.maxBytes ?? MAX_SITE_ANSWER_BYTES;
  if (Number.isFinite(declared) && declared > maxBytes) {
    discard();
    throw new HttpError(502, `${req.site} sent an answer larger than ${megabytes(maxBytes)} MB; it was not read`);
  }
  return res.body ? readCapped(res.body, req, signal) : '';
}

export async function siteJson<T>(req: Omit<SiteRequest, 'accept'>): Promise<T> {
  const text = await siteText({ ...req, accept: 'application/json' });
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  // Every answer asked for is a record; anything else is as unreadable as broken JSON.
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    throw new HttpError(502, `${req.site} sent an answer that could not be read`);
  }
  return parsed as T;
}
