import { API_BASE } from './config';
import { requestHeaders } from './client';
import { sessionToken } from './session';
import type { FeedbackRating, GoogleAuthorizeSource, ServiceConfig, UserAccounts } from './wire';

// Exchanges that bypass apiRequest's error mapping (and never sign out).

/** Rates a coach answer; a null rating withdraws the rating. The answer body is not read. */
export async function sendMessageFeedback(messageId: string, rating: FeedbackRating | null, note?: string | null) {
  const headers = requestHeaders(sessionToken());
  const url = `${API_BASE}/chat/messages/${messageId}/feedback`;
  if (rating === null) {
    const response = await fetch(url, { method: 'DELETE', headers });
    if (!response.ok) throw new Error(`feedback delete: ${response.status}`);
    return;
  }
  const body = note ? { rating, note } : { rating };
  const response = await fetch(url, { method: 'POST', headers, body: JSON.stringify(body) });
  if (!response.ok) throw new Error(`feedback: ${response.status}`);
}

/** The Google sign-in address; fails on a bad status, no answer or a body that is not JSON. */
export async function googleAuthorizeUrl(source: GoogleAuthorizeSource): Promise<string> {
  const response = await fetch(`${API_BASE}/auth/google/authorize?source=${source}`);
  if (!response.ok) throw new Error(`Error ${response.status}`);
  const body = (await response.json()) as { url?: unknown };
  if (typeof body?.url !== 'string') throw new Error('No sign-in address in the answer');
  return body.url;
}

/** Changes the e-mail address; fails with the service's `detail` text, "Failed" or "Could not connect". */
export async function changeEmail(newEmail: string, currentPassword: string): Promise<UserAccounts> {
  const token = sessionToken();
  let response: Response;
  try {
    response = await fetch(`${API_BASE}/auth/email`, {
      method: 'PUT',
      headers: requestHeaders(token),
      body: JSON.stringify({ new_email: newEmail, current_password: currentPassword }),
    });
  } catch {
    throw new Error('Could not connect');
  }
  // The record of an account that has signed out meanwhile must not reach the next one's store.
  if (sessionToken() !== token) throw new Error('Signed out');
  const body: unknown = await response.json().catch(() => null);
  if (!response.ok) {
    const detail = (body as { detail?: unknown } | null)?.detail;
    throw new Error(typeof detail === 'string' ? detail : 'Failed');
  }
  return body as UserAccounts;
}

/** The service configuration for the version gate, parsed whatever the status. */
export async function fetchServiceConfig(): Promise<ServiceConfig> {
  const response = await fetch(`${API_BASE}/auth/config`);
  return (await response.json()) as ServiceConfig;
}
