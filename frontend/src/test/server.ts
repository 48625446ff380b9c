import { setupServer } from 'msw/node';
import { API_BASE } from '../api/config';

/** The coaching service, mocked at the fetch level; each test adds its handlers. */
export const server = setupServer();

export const apiUrl = (path: string) => API_BASE + path;
