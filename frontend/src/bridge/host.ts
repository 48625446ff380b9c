// The page's only way to reach the host. The host injects `window.__host`
// before the page's scripts run; every call goes through it, so tests swap in
// a fake by assigning window.__host.

export interface HostEvent<T = unknown> {
  payload: T;
}

export type Unlisten = () => Promise<void> | void;

export interface HostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(name: string, handler: (event: HostEvent) => void): Promise<Unlisten>;
  emit(name: string, payload?: unknown): Promise<void> | void;
}

declare global {
  interface Window {
    __host?: HostBridge;
  }
}

function host(): HostBridge {
  const bridge = window.__host;
  if (!bridge) throw new Error('Host bridge unavailable');
  return bridge;
}

/** Calls a host command or shell service; rejects with the host's error text. */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await host().invoke(name, args)) as T;
}

/** Registers a handler for one event name; resolves with its unlisten function. */
export async function listen<T = unknown>(
  name: string,
  handler: (event: HostEvent<T>) => void,
): Promise<Unlisten> {
  return host().listen(name, handler as (event: HostEvent) => void);
}

export async function emit(name: string, payload?: unknown): Promise<void> {
  await host().emit(name, payload);
}
