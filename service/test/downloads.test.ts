import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { parseOptions } from '../src/options.js';
import { startService, type TestService } from './support/service.js';

let dir: string;
let svc: TestService;
let site: string;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'download-site-'));
  svc = await startService({ downloadsDir: join(dir, 'site'), minDesktopVersion: '0.1.0', desktopVersion: '0.2.94' });
  site = new URL('/downloads/', svc.base).href;
});
afterAll(async () => {
  await svc.close();
  rmSync(dir, { recursive: true, force: true });
});
beforeEach(() => {
  rmSync(join(dir, 'site'), { recursive: true, force: true });
  mkdirSync(join(dir, 'site'));
  writeFileSync(join(dir, 'secret.txt'), 'outside the site');
});

const manifest = (fields: Record<string, unknown>) =>
  writeFileSync(join(dir, 'site', 'latest.json'), JSON.stringify({ platforms: {}, ...fields }));

describe('the local download site', () => {
  it('serves the manifest and release files byte for byte', async () => {
    const artifact = Buffer.from([0x7f, 0x45, 0x4c, 0x46, 0, 1, 2, 255]);
    writeFileSync(join(dir, 'site', 'veltrane-chess-coach_0.3.0_amd64.deb'), artifact);
    manifest({ version: '0.3.0' });

    const json = await fetch(site + 'latest.json');
    expect(json.status).toBe(200);
    expect(json.headers.get('content-type')).toMatch(/^application\/json/);
    expect(await json.json()).toMatchObject({ version: '0.3.0' });

    const file = await fetch(site + 'veltrane-chess-coach_0.3.0_amd64.deb');
    expect(file.headers.get('content-length')).toBe(String(artifact.length));
    expect(Buffer.from(await file.arrayBuffer())).toEqual(artifact);
  });

  it.each([
    ['a missing file', 'gone.deb'],
    ['a parent folder', '..%2Fsecret.txt'],
    ['a nested path', 'a/b'],
    ['a hidden file', '.latest.json.swp'],
    ['a broken escape', '%E0%A4%A'],
    ['a link out of the folder', 'escape.txt'],
  ])('answers 404 for %s', async (_case, name) => {
    writeFileSync(join(dir, 'site', '.latest.json.swp'), 'editor leftovers');
    symlinkSync(join(dir, 'secret.txt'), join(dir, 'site', 'escape.txt'));
    const res = await fetch(site + name);
    expect(res.status).toBe(404);
    expect(await res.text()).not.toContain('outside the site');
  });

  it('refuses to change anything', async () => {
    manifest({ version: '0.3.0' });
    const res = await fetch(site + 'latest.json', { method: 'PUT', body: '{}' });
    expect(res.status).toBe(405);
  });
});

describe('published desktop versions', () => {
  it.each([
    ['no manifest', null, { desktop_minimum_required_version: '0.1.0', versions: { desktop: '0.2.94' } }],
    ['a manifest', { version: '0.3.0' }, { desktop_minimum_required_version: '0.1.0', versions: { desktop: '0.3.0' } }],
    [
      'a manifest raising the minimum',
      { version: '0.3.0', minimum_version: '0.3.0' },
      { desktop_minimum_required_version: '0.3.0', versions: { desktop: '0.3.0' } },
    ],
    [
      'malformed versions',
      { version: '0.3', minimum_version: 3 },
      { desktop_minimum_required_version: '0.1.0', versions: { desktop: '0.2.94' } },
    ],
  ])('with %s', async (_case, fields, expected) => {
    if (fields) manifest(fields);
    const res = await svc.call('GET', '/auth/config');
    expect(res.body).toEqual(expected);
  });

  it('ignores a manifest that is not JSON', async () => {
    writeFileSync(join(dir, 'site', 'latest.json'), '{"version": "9.9.9"');
    expect((await svc.call('GET', '/auth/config')).body.versions.desktop).toBe('0.2.94');
  });
});

describe('the --downloads option', () => {
  it('takes an existing folder and refuses anything else', () => {
    expect(parseOptions(['--downloads', tmpdir()]).downloadsDir).toBe(tmpdir());
    expect(parseOptions([]).downloadsDir).toBeNull();
    expect(() => parseOptions(['--downloads', join(tmpdir(), 'no-such-folder-here')])).toThrow(/--downloads must be an existing folder/);
  });
});

describe('without a download site', () => {
  it('serves nothing under /downloads/', async () => {
    const plain = await startService();
    try {
      expect((await fetch(new URL('/downloads/latest.json', plain.base))).status).toBe(404);
    } finally {
      await plain.close();
    }
  });
});
