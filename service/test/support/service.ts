// Starts the real service on an ephemeral port over a SQLite file in a temp folder.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { closeAnalysis } from '../../src/analysis/services.js';
import { createApp, type App } from '../../src/app.js';
import { hashToken } from '../../src/auth/tokens.js';
import { findTokenOwner } from '../../src/data/users.js';
import { openDatabase, type Db } from '../../src/db/database.js';
import type { ConnectionLimits } from '../../src/http/connections.js';
import { defaultOptions, type ServiceOptions } from '../../src/options.js';
import type { SiteClient } from '../../src/sites.js';

export interface Answer<T = any> {
  status: number;
  body: T;
  headers: Headers;
  text: string;
}

export interface CallOptions {
  token?: string;
  body?: unknown;
  /** Sent as is instead of JSON-encoding `body`. */
  raw?: string;
  headers?: Record<string, string>;
}

export interface TestService {
  app: App;
  db: Db;
  base: string;
  call<T = any>(method: string, path: string, options?: CallOptions): Promise<Answer<T>>;
  /** Registers a fresh account and returns its token. */
  signUp(email?: string, password?: string): Promise<string>;
  /** The id of the account a token belongs to. */
  userId(token: string): string;
  /** Stops the service and its engines and removes its database. */
  close(): Promise<void>;
}

let counter = 0;

export async function startService(
  overrides: Partial<ServiceOptions> = {}, sites: SiteClient | null = null, connectionLimits: Partial<ConnectionLimits> = {},
): Promise<TestService> {
  const dir = mkdtempSync(join(tmpdir(), 'coaching-service-'));
  const db = openDatabase(join(dir, 'service.sqlite'));
  const app = createApp({ db, options: defaultOptions({ dbPath: join(dir, 'service.sqlite'), log: false, ...overrides }), sites, connectionLimits });
  const port = await app.listen(0);
  const base = `http://127.0.0.1:${port}/api/v1`;

  async function call(method: string, path: string, options: CallOptions = {}): Promise<Answer> {
    const headers: Record<string, string> = { 'Content-Type': 'application/json', ...options.headers };
    if (options.token) headers.Authorization = `Bearer ${options.token}`;
    const body = options.raw ?? (options.body === undefined ? undefined : JSON.stringify(options.body));
    const res = await fetch(base + path, { method, headers, body, redirect: 'manual' });
    const text = await res.text();
    let parsed: unknown = undefined;
    try {
      parsed = text ? JSON.parse(text) : undefined;
    } catch {
      parsed = undefined;
    }
    return { status: res.status, body: parsed, headers: res.headers, text };
  }

  return {
    app,
    db,
    base,
    call,
    async signUp(email = `user${++counter}-${process.pid}@example.com`, password = 'correct horse') {
      const res = await call('POST', '/auth/register', { body: { email, password } });
      if (res.status !== 200) throw new Error(`sign-up failed: ${res.status} ${res.text}`);
      return res.body.access_token as string;
    },
    userId: (token) => findTokenOwner(db, hashToken(token))!.user.id,
    async close() {
      // The engines started for the service's analyses end with it.
      closeAnalysis(app.context);
      await app.close();
      db.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const PGN_SIMPLE = `[Event "Club night"]
[White "Alice"]
[Black "Bob"]
[Result "1-0"]
[Date "2024.03.09"]
[TimeControl "300+3"]

1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0`;
