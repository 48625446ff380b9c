// The service's JSON wire records, shared by the front end and the service (types only).
export type * from './accounts.js';
export type * from './games.js';
export type * from './sessions.js';
export type * from './chat.js';
export type * from './analysis.js';
