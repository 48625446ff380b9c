export { openJobStream, postJobStream, getJobStream } from './jobStream';
export type { JobEventHandler, JobStreamError, Unsubscribe } from './jobStream';
