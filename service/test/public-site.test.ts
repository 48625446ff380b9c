import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService, type TestService } from './support/service.js';

let svc: TestService;
let origin: string;
beforeAll(async () => {
  svc = await startService();
  origin = new URL(svc.base).origin;
});
afterAll(() => svc.close());

describe('public pages', () => {
  it.each([
    ['/privacy', 'Privacy policy'],
    ['/terms', 'Terms of use'],
    ['/terms/', 'Terms of use'],
  ])('serves %s as a static page', async (path, title) => {
    const res = await fetch(origin + path);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('text/html; charset=utf-8');
    expect(res.headers.get('content-security-policy')).toContain("default-src 'none'");
    const html = await res.text();
    expect(html).toContain(`<h1>${title}</h1>`);
    expect(html).not.toContain('<script');
  });

  it.each([
    ['GET', '/privacy-policy'],
    ['POST', '/privacy'],
    ['GET', '/api/v1/privacy'],
  ])('answers %s %s with the JSON 404', async (method, path) => {
    const res = await fetch(origin + path, { method });
    expect(res.status).toBe(404);
    expect(await res.json()).toEqual({ detail: 'Not Found' });
  });
});
