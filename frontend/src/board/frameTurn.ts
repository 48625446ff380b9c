import { useEffect, useState } from 'react';

// Boards are costly to draw: a long answer, a thread opened with many answers or a library
// scrolled quickly would draw many at once, in one long task. Each waits its turn here
// instead, one per display frame, so the page stays responsive while they appear.
const waiting: (() => void)[] = [];
let scheduled = false;

function pump() {
  scheduled = false;
  waiting.shift()?.();
  if (waiting.length > 0) schedule();
}

function schedule() {
  if (scheduled) return;
  scheduled = true;
  requestAnimationFrame(pump);
}

/** Runs `job` in a later frame, after the jobs queued before it; the result cancels it. */
export function queueForFrame(job: () => void): () => void {
  waiting.push(job);
  schedule();
  return () => {
    const at = waiting.indexOf(job);
    if (at >= 0) waiting.splice(at, 1);
  };
}

/** False until this component's turn has come (while `wanted` holds), then true for good. */
export function useFrameTurn(wanted = true): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    if (ready || !wanted) return;
    return queueForFrame(() => setReady(true));
  }, [ready, wanted]);
  return ready;
}
