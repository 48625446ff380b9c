import { useEffect, useState } from 'react';

// Boards are costly to draw: a long answer, a thread opened with many answers or a library
// scrolled quickly would draw many at once, in one long task. Each waits its turn here
// instead, a few per display frame (one while frames run long), so the page stays
// responsive while they appear.
const waiting: (() => void)[] = [];
let scheduled = false;
// Boards drawn per frame: more while frames stay short, back to one when they grow long.
let batch = 1;
let lastFrame = 0;
const SHORT_FRAME_MS = 25;
const MOST_PER_FRAME = 8;

function pump(now: number) {
  scheduled = false;
  if (lastFrame > 0) batch = now - lastFrame < SHORT_FRAME_MS ? Math.min(batch * 2, MOST_PER_FRAME) : Math.max(1, batch >> 1);
  for (const job of waiting.splice(0, batch)) job();
  if (waiting.length > 0) {
    lastFrame = now;
    schedule();
  } else {
    idle();
  }
}

// An empty queue forgets the pace of its last burst: the next one starts at one per frame.
function idle() {
  lastFrame = 0;
  batch = 1;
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
    if (waiting.length === 0) idle();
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
