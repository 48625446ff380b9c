import { API_BASE } from '../api/config';
import { sessionToken } from '../api/session';
import { invoke, listen, type Unlisten } from '../bridge';

/** Made by this client when the stream or its relay fails. */
export interface JobStreamError {
  type: 'error';
  message: string;
}

/** Receives each relayed data line parsed as JSON, or a JobStreamError. */
export type JobEventHandler = (event: unknown) => void;

export type Unsubscribe = () => void;

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function deliver(onEvent: JobEventHandler, event: unknown): void {
  try {
    onEvent(event);
  } catch {
    // A failing consumer must not break the relay's event delivery.
  }
}

/**
 * Subscribes to the three events of one job, then asks the host to relay the
 * stream. Resolves once the relay has been started; rejects only when a
 * listener cannot be registered (the stream is then not requested).
 */
export async function openJobStream(
  method: 'GET' | 'POST',
  path: string,
  body: unknown,
  onEvent: JobEventHandler,
  jobId: string = crypto.randomUUID(),
): Promise<Unsubscribe> {
  const token = sessionToken() ?? '';
  const url = API_BASE + path;
  let finished = false;
  const unlistens: Unlisten[] = [];
  const stopListening = () => {
    for (const unlisten of unlistens.splice(0)) void Promise.resolve(unlisten()).catch(() => undefined);
  };

  // The three registrations go out together: each is a round trip to the host, which waits its
  // turn behind whatever the page is drawing, and the relay cannot start before all are in.
  const registrations = [
    listen<{ data: string }>(`sse-event-${jobId}`, (event) => {
      if (finished) return;
      try {
        onEvent(JSON.parse(event.payload.data));
      } catch {
        // A line that is not JSON, or a consumer failure, is dropped.
      }
    }),
    listen(`sse-done-${jobId}`, () => {
      finished = true;
    }),
    listen<string>(`sse-error-${jobId}`, (event) => {
      finished = true;
      deliver(onEvent, { type: 'error', message: String(event.payload) } satisfies JobStreamError);
    }),
  ];
  const registered = await Promise.allSettled(registrations);
  for (const outcome of registered) if (outcome.status === 'fulfilled') unlistens.push(outcome.value);
  const refused = registered.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected');
  if (refused) {
    finished = true;
    stopListening();
    throw refused.reason;
  }

  const relay =
    method === 'GET'
      ? invoke('stream_get', { url, token, jobId })
      : invoke('stream_analysis', { url, body: JSON.stringify(body), token, jobId });
  relay.catch((error: unknown) => deliver(onEvent, { type: 'error', message: errorText(error) } satisfies JobStreamError));

  return () => {
    finished = true;
    stopListening();
  };
}

export const postJobStream = (path: string, body: unknown, onEvent: JobEventHandler, jobId?: string) =>
  openJobStream('POST', path, body, onEvent, jobId);

export const getJobStream = (path: string, onEvent: JobEventHandler, jobId?: string) =>
  openJobStream('GET', path, null, onEvent, jobId);
