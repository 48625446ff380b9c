import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { API_BASE } from '../api/config';

/**
 * The coaching service, mocked at the fetch level; each test adds its handlers.
 * The root view reads the service configuration at every start: by default it
 * sets no minimum version and publishes none.
 */
export const server = setupServer(
  http.get(API_BASE + '/auth/config', () => HttpResponse.json({ desktop_minimum_required_version: '0.0.0', versions: {} })),
);

export const apiUrl = (path: string) => API_BASE + path;
