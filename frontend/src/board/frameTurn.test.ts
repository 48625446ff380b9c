import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queueForFrame } from './frameTurn';

let frames: FrameRequestCallback[] = [];
let clock = 0;

/** Runs the next display frame `after` ms past the previous one; answers how many jobs ran in it. */
function frame(after: number, ran: { count: number }) {
  const before = ran.count;
  clock += after;
  const due = frames;
  frames = [];
  for (const callback of due) callback(clock);
  return ran.count - before;
}

describe('queueForFrame', () => {
  beforeEach(() => {
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['short frames: more per frame, up to eight', 16, [1, 2, 4, 8, 5]],
    ['long frames: one per frame', 60, [1, 1, 1, 1, 1]],
  ])('%s', (_case, frameMs, perFrame) => {
    const ran = { count: 0 };
    const order: number[] = [];
    for (let i = 0; i < 20; i++) queueForFrame(() => (ran.count++, order.push(i)));
    expect(ran.count).toBe(0);
    expect(perFrame.map(() => frame(frameMs, ran))).toEqual(perFrame);
    expect(order).toEqual([...order].sort((a, b) => a - b));
    // Drain whatever is left, for the next case.
    while (frames.length > 0) frame(frameMs, ran);
  });

  it('drops a job cancelled before its turn', () => {
    const ran = { count: 0 };
    const seen: string[] = [];
    queueForFrame(() => seen.push('first'));
    const cancel = queueForFrame(() => seen.push('cancelled'));
    queueForFrame(() => seen.push('last'));
    cancel();
    while (frames.length > 0) frame(60, ran);
    expect(seen).toEqual(['first', 'last']);
  });
});
