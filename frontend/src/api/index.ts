export { API_BASE, FRONTEND_URL } from './config';
export { api, apiRequest } from './client';
export type { RequestOptions } from './client';
export * from './endpoints';
export * from './direct';
