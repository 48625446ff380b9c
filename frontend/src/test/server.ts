import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { API_BASE } from '../api/config';

/**
 * The coaching service, mocked at the fetch level; each test adds its handlers.
 * The root view reads the service configuration at every start: by default it
 * sets no minimum version and publishes none. Opening a session asks at once for the analysis
 * of its position: by default that job starts and runs.
 */
export const server = setupServer(
  http.get(API_BASE + '/auth/config', () => HttpResponse.json({ desktop_minimum_required_version: '0.0.0', versions: {} })),
  http.post(API_BASE + '/analysis/start', () => HttpResponse.json({ job_id: 'job-0', status: 'running', results: {} })),
);

export const apiUrl = (path: string) => API_BASE + path;
