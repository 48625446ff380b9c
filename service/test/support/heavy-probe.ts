// Measures whether the service answers a cheap request while a heavy one is being worked on.
// The service runs in the test's own process, so the probe watches the heavy requests on the
// server itself: from the moment the last byte of a heavy body has arrived to the moment its
// answer is started. Work done in one piece leaves no room for anything in between, however
// long it takes; work done in slices lets cheap requests through.
import type { Server } from 'node:http';

/** Send this header with the requests to watch. */
export const HEAVY_HEADER = { 'X-Test-Heavy': '1' };

export interface HeavyProbe {
  /** Heavy requests read in full and not answered yet. */
  readonly working: number;
  /** Sends `cheap` one after another until `heavy` settles; counts those sent and answered while a heavy request was being worked on. */
  cheapAnsweredDuring(heavy: Promise<unknown>, cheap: () => Promise<unknown>): Promise<number>;
  stop(): void;
}

export function watchHeavyRequests(server: Server): HeavyProbe {
  let working = 0;
  const onRequest = (req: import('node:http').IncomingMessage, res: import('node:http').ServerResponse) => {
    if (req.headers['x-test-heavy'] !== '1') return;
    let counted = false;
    req.on('end', () => {
      counted = true;
      working++;
    });
    const writeHead = res.writeHead;
    res.writeHead = function (this: typeof res, ...args: Parameters<typeof writeHead>) {
      if (counted) working--;
      counted = false;
      return writeHead.apply(this, args);
    } as typeof writeHead;
  };
  server.prependListener('request', onRequest);
  return {
    get working() {
      return working;
    },
    async cheapAnsweredDuring(heavy, cheap) {
      let settled = false;
      void heavy.then(() => (settled = true), () => (settled = true));
      let answered = 0;
      while (!settled) {
        if (working === 0) {
          await new Promise((r) => setImmediate(r));
          continue;
        }
        await cheap();
        if (working > 0) answered++;
      }
      return answered;
    },
    stop() {
      server.off('request', onRequest);
    },
  };
}
