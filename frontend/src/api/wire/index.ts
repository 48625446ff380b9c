// The service's JSON wire records and the limits it puts on them, shared by the front end and the service.
export type * from './accounts.js';
export type * from './games.js';
export type * from './sessions.js';
export type * from './chat.js';
export { FEEDBACK_NOTE_MAX_LENGTH } from './chat.js';
export type * from './analysis.js';
