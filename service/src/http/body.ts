// Reading request bodies with a hard size limit.
import type { IncomingMessage } from 'node:http';
import { HttpError, invalid } from './errors.js';

export const DEFAULT_BODY_LIMIT = 2 * 1024 * 1024;

function formatSize(bytes: number): string {
  return bytes % (1024 * 1024) === 0 ? `${bytes / (1024 * 1024)} MiB` : `${Math.round(bytes / 1024)} KiB`;
}

export async function readRawBody(req: IncomingMessage, limit = DEFAULT_BODY_LIMIT): Promise<Buffer> {
  const tooLarge = () => new HttpError(413, `Request body is larger than ${formatSize(limit)}`, { Connection: 'close' });
  const declared = Number(req.headers['content-length']);
  if (Number.isFinite(declared) && declared > limit) throw tooLarge();
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > limit) throw tooLarge();
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

/** JSON body as an unknown value; an empty body reads as an empty object. */
export async function readJsonBody(req: IncomingMessage, limit?: number): Promise<unknown> {
  const raw = await readRawBody(req, limit);
  const text = raw.toString('utf8');
  if (text.trim() === '') return {};
  try {
    return JSON.parse(text);
  } catch (err) {
    throw invalid(['body', 0], `JSON decode error: ${(err as Error).message}`, 'json_invalid');
  }
}

/** An `application/x-www-form-urlencoded` body (the browser pages of the Google stand-in). */
export async function readFormBody(req: IncomingMessage, limit = 16 * 1024): Promise<URLSearchParams> {
  return new URLSearchParams((await readRawBody(req, limit)).toString('utf8'));
}
