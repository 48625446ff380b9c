import { API_BASE } from './config';
import { endSession, sessionToken } from './session';

export interface RequestOptions {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
  /** Client-side only: a 401 answer does not sign the user out (sign-in, registration). */
  skipSessionCheck?: boolean;
}

const SESSION_EXPIRED = 'Session expired — please sign in again';
const SIGNED_OUT = 'Signed out';
const HIGH_ACTIVITY = "We're experiencing unusually high activity. Please try again in a moment.";

/** Request headers: JSON content type, the caller's headers, then the bearer token. */
export function requestHeaders(token: string | null, extra?: Record<string, string>): Record<string, string> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', ...extra };
  if (typeof token === 'string' && token !== '') {
    for (const name of Object.keys(headers)) {
      if (name.toLowerCase() === 'authorization') delete headers[name];
    }
    headers.Authorization = `Bearer ${token}`;
  }
  return headers;
}

async function readJsonRecord(response: Response): Promise<Record<string, unknown>> {
  try {
    const body: unknown = await response.json();
    return body !== null && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The displayable message of an error answer's `detail`. */
export function detailMessage(status: number, detail: unknown): string {
  if (detail === undefined || detail === null) return `Error ${status}`;
  if (typeof detail === 'string') return detail;
  if (Array.isArray(detail) && detail.length > 0) {
    const first: unknown = detail[0];
    const msg = first !== null && typeof first === 'object' ? (first as { msg?: unknown }).msg : undefined;
    return typeof msg === 'string' ? msg : `Error ${status}`;
  }
  return JSON.stringify(detail);
}

/** Sends one request to the service and maps its answer; see RequestOptions. */
export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const { skipSessionCheck, headers, ...init } = options;
  const token = sessionToken();
  const response = await fetch(API_BASE + path, { ...init, headers: requestHeaders(token, headers) });

  // The answer belongs to an account that has signed out meanwhile: it must not reach the
  // next one's screens, and its 401 must not sign the next one out.
  if (sessionToken() !== token) throw new Error(SIGNED_OUT);
  if (response.status === 401 && skipSessionCheck !== true) {
    endSession();
    throw new Error(SESSION_EXPIRED);
  }
  if (response.status === 429) {
    const { detail } = await readJsonRecord(response);
    throw new Error(detail === undefined || detail === null ? HIGH_ACTIVITY : detailMessage(429, detail));
  }
  if (!response.ok) {
    const { detail } = await readJsonRecord(response);
    throw new Error(detailMessage(response.status, detail));
  }
  if (response.status === 204 || response.headers.get('Content-Length') === '0') {
    return undefined as T;
  }
  return (await response.json()) as T;
}

const withBody = (body: unknown) => (body === undefined || body === null ? {} : { body: JSON.stringify(body) });

export const api = {
  get: <T = unknown>(path: string) => apiRequest<T>(path),
  post: <T = unknown>(path: string, body?: unknown, options: RequestOptions = {}) =>
    apiRequest<T>(path, { ...options, method: 'POST', ...withBody(body) }),
  put: <T = unknown>(path: string, body?: unknown) => apiRequest<T>(path, { method: 'PUT', ...withBody(body) }),
  patch: <T = unknown>(path: string, body?: unknown) => apiRequest<T>(path, { method: 'PATCH', ...withBody(body) }),
  delete: <T = unknown>(path: string) => apiRequest<T>(path, { method: 'DELETE' }),
};
