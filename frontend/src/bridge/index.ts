// The bridge to the host.
//
// Own commands: stream_get, stream_analysis, open_pgn_file, open_image_file,
// save_pgn_file.
// Own events: sse-event-<jobId>, sse-done-<jobId>, sse-error-<jobId>,
// deep-link-analyze, deep-link-auth. Shell services: see ./services.
export { invoke, listen, emit } from './host';
export type { HostBridge, HostEvent, Unlisten } from './host';
export { SHELL_SERVICES, appVersion, openUrl, restartApp, checkForUpdate, installUpdate } from './services';
export type { UpdateRecord } from './services';
