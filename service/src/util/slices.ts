// Long loops cut into slices of a few milliseconds, with a turn of the event loop between
// them, so one large request never holds up the others.

const SLICE_MS = 8;

/** Lets timers, sockets and other requests run before the caller goes on. */
export const yieldToEventLoop = () => new Promise<void>((resolve) => setImmediate(resolve));

/** Call `pause()` often inside a long loop: it yields once the current slice has run long enough. */
export function slicer(sliceMs = SLICE_MS): { pause(): Promise<void> | undefined } {
  let started = performance.now();
  return {
    pause() {
      if (performance.now() - started < sliceMs) return undefined;
      return yieldToEventLoop().then(() => {
        started = performance.now();
      });
    },
  };
}

/** `items.map(fn)`, in order, yielding to the event loop between slices. */
export async function mapInSlices<T, R>(items: readonly T[], fn: (item: T, index: number) => R): Promise<R[]> {
  const slices = slicer();
  const out: R[] = [];
  for (let i = 0; i < items.length; i++) {
    out.push(fn(items[i], i));
    await slices.pause();
  }
  return out;
}
