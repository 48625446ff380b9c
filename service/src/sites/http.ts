// Requests to the chess sites: bounded in time, and every failure turned into a message the
// user can act on ("Could not reach lichess.org …").
import { HttpError } from '../http/errors.js';

export interface SiteRequest {
  /** The site's name in messages, e.g. "lichess.org". */
  site: string;
  url: string;
  accept: string;
  timeoutMs: number;
}

/** A 404 from the site; the caller knows what was missing. */
export class SiteNotFound extends Error {}

/** The response body as text; throws HttpError 502/504 when the site fails, SiteNotFound on 404. */
export async function siteText(req: SiteRequest): Promise<string> {
  let res: Response;
  try {
    res = await fetch(req.url, {
      headers: { Accept: req.accept, 'User-Agent': 'VeltraneChessCoach' },
      signal: AbortSignal.timeout(req.timeoutMs),
      redirect: 'error',
    });
  } catch (err) {
    const timedOut = err instanceof DOMException && err.name === 'TimeoutError';
    if (timedOut) throw new HttpError(504, `Could not reach ${req.site}: no answer within ${+(req.timeoutMs / 1000).toFixed(1)} s`);
    const cause = err instanceof Error && err.cause instanceof Error ? err.cause.message : String(err);
    throw new HttpError(502, `Could not reach ${req.site}: ${cause}`);
  }
  if (res.status === 404) throw new SiteNotFound();
  if (res.status === 429) throw new HttpError(503, `${req.site} is limiting requests right now; please try again in a minute`);
  if (!res.ok) throw new HttpError(502, `${req.site} answered with an error (HTTP ${res.status})`);
  try {
    return await res.text();
  } catch {
    throw new HttpError(504, `Could not reach ${req.site}: the answer was cut off or too slow`);
  }
}

export async function siteJson<T>(req: Omit<SiteRequest, 'accept'>): Promise<T> {
  const text = await siteText({ ...req, accept: 'application/json' });
  try {
    return JSON.parse(text) as T;
  } catch {
    throw new HttpError(502, `${req.site} sent an answer that could not be read`);
  }
}
