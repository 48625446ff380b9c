// The local download site: the updater's manifest (latest.json) and the release
// files beside it, served read-only from one folder so a release can be
// published and installed on one machine.
import { createReadStream, readFileSync, realpathSync, statSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { join, sep } from 'node:path';
import { HttpError } from '../http/errors.js';

export const DOWNLOADS_PREFIX = '/downloads/';
export const MANIFEST_NAME = 'latest.json';
const MAX_MANIFEST_BYTES = 1 << 20;
const VERSION = /^\d+\.\d+\.\d+$/;

/** The file a download path names inside `dir`, or null when it names none. */
export function downloadFile(dir: string, pathname: string): string | null {
  let name: string;
  try {
    name = decodeURIComponent(pathname.slice(DOWNLOADS_PREFIX.length));
  } catch {
    return null;
  }
  // One plain file name: no folders, no hidden files, nothing outside the folder.
  if (!/^[A-Za-z0-9_.+-]+$/.test(name) || name.startsWith('.')) return null;
  try {
    const root = realpathSync(dir);
    const file = realpathSync(join(root, name));
    if (!file.startsWith(root + sep) || !statSync(file).isFile()) return null;
    return file;
  } catch {
    return null;
  }
}

export function serveDownload(dir: string, req: IncomingMessage, res: ServerResponse, pathname: string): void {
  const method = req.method ?? 'GET';
  if (method !== 'GET' && method !== 'HEAD') throw new HttpError(405, 'Method Not Allowed');
  const file = downloadFile(dir, pathname);
  if (!file) throw new HttpError(404, 'Not Found');
  res.writeHead(200, {
    'Content-Type': file.endsWith('.json') ? 'application/json; charset=utf-8' : 'application/octet-stream',
    'Content-Length': String(statSync(file).size),
    'Cache-Control': 'no-store',
  });
  if (method === 'HEAD') {
    res.end();
    return;
  }
  createReadStream(file).on('error', () => res.destroy()).pipe(res);
}

export interface PublishedVersions {
  /** The version latest.json offers. */
  latest?: string;
  /** Its `minimum_version`: the lowest desktop version still accepted. */
  minimum?: string;
}

/** What the folder's manifest publishes; nothing when it is absent or unreadable. */
export function publishedVersions(dir: string): PublishedVersions {
  let manifest: unknown;
  try {
    const path = join(dir, MANIFEST_NAME);
    if (statSync(path).size > MAX_MANIFEST_BYTES) return {};
    manifest = JSON.parse(readFileSync(path, 'utf8'));
  } catch {
    return {};
  }
  if (manifest === null || typeof manifest !== 'object') return {};
  const { version, minimum_version: minimum } = manifest as Record<string, unknown>;
  return {
    ...(typeof version === 'string' && VERSION.test(version) ? { latest: version } : {}),
    ...(typeof minimum === 'string' && VERSION.test(minimum) ? { minimum } : {}),
  };
}

/** The desktop versions /auth/config publishes: the download site's manifest first, then the options. */
export function desktopVersions(options: { downloadsDir: string | null; minDesktopVersion: string; desktopVersion: string }) {
  const published = options.downloadsDir ? publishedVersions(options.downloadsDir) : {};
  return {
    minimum: published.minimum ?? options.minDesktopVersion,
    latest: published.latest ?? options.desktopVersion,
  };
}
