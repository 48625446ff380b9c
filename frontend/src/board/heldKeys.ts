// Whether the board is being stepped by a held key. The keyboard notes its navigating keys
// here; what follows the board's position (the position analysis) reads how much longer to
// wait, so a hold through a game starts one analysis, where the key is let go.

/**
 * How long a navigating key with no keyup yet still counts as held after its last keydown:
 * longer than a keyboard waits before its first repeat.
 */
export const HELD_KEY_GAP_MS = 600;

let lastDown = Number.NEGATIVE_INFINITY;
let down = false;

export function noteStepKeyDown(now: number = Date.now()): void {
  lastDown = now;
  down = true;
}

export function noteKeyUp(): void {
  down = false;
}

/**
 * How much longer something that waits `delayMs` after the board's keys stop must still wait
 * at `now`: 0 when no key stepped within `delayMs`, or — for a key still down — within
 * `HELD_KEY_GAP_MS`. A single press and release waits exactly as long as a click would.
 */
export function heldKeyWait(delayMs: number, now: number = Date.now()): number {
  const until = lastDown + (down ? Math.max(delayMs, HELD_KEY_GAP_MS) : delayMs);
  return Math.max(0, until - now);
}
