// Method + path-pattern routing. Patterns are literal segments and `:name` parameters.
import type { Handler } from '../context.js';
import { SMALL_BODY_LIMIT } from './body.js';

export class Reply {
  constructor(
    readonly status: number,
    readonly body: unknown,
    readonly headers: Record<string, string> = {},
  ) {}
}

export interface RouteOptions {
  /** The largest body this endpoint can need, in bytes (a small default otherwise). */
  bodyLimit?: number;
}

interface Route {
  method: string;
  segments: string[];
  handler: Handler;
  bodyLimit: number;
}

export type RouteMatch = { handler: Handler; params: Record<string, string>; bodyLimit: number };

export class Router {
  private readonly routes: Route[] = [];

  add(method: string, pattern: string, handler: Handler, options: RouteOptions = {}): void {
    const segments = pattern.split('/').filter(Boolean);
    const clash = this.routes.find((r) => r.method === method && r.segments.join('/') === segments.join('/'));
    if (clash) throw new Error(`route ${method} ${pattern} is registered twice`);
    this.routes.push({ method, segments, handler, bodyLimit: options.bodyLimit ?? SMALL_BODY_LIMIT });
  }

  /** The matching route, 'method' when only the method differs, or null. */
  match(method: string, path: string): RouteMatch | 'method' | null {
    const parts = path.split('/').filter(Boolean);
    let pathKnown = false;
    // Literal segments win over parameters (`/coaching-sessions/validate` before `/:id`).
    const candidates = this.routes
      .map((route) => ({ route, params: matchSegments(route.segments, parts) }))
      .filter((c): c is { route: Route; params: Record<string, string> } => c.params !== null)
      .sort((a, b) => literalScore(b.route) - literalScore(a.route));
    for (const { route, params } of candidates) {
      pathKnown = true;
      if (route.method === method) return { handler: route.handler, params, bodyLimit: route.bodyLimit };
    }
    return pathKnown ? 'method' : null;
  }
}

function literalScore(route: Route): number {
  return route.segments.filter((s) => !s.startsWith(':')).length;
}

const MAX_PARAM_LENGTH = 200;

function matchSegments(pattern: string[], parts: string[]): Record<string, string> | null {
  if (pattern.length !== parts.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const want = pattern[i];
    if (want.startsWith(':')) {
      let value: string;
      try {
        value = decodeURIComponent(parts[i]);
      } catch {
        return null;
      }
      // Ids are short: a longer segment names nothing here.
      if (value.length > MAX_PARAM_LENGTH) return null;
      params[want.slice(1)] = value;
    } else if (want !== parts[i]) {
      return null;
    }
  }
  return params;
}
