import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HOVER_GAP_MS, HOVER_REST_MS, hoverIntent } from './hoverIntent';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** Runs a script of pointer steps ("enter X", "leave", "cancel", "+ms") and returns what was shown, in order. */
function run(script: string[]): (string | null)[] {
  const shown: (string | null)[] = [];
  const hover = hoverIntent<string>((value) => shown.push(value));
  for (const step of script) {
    if (step.startsWith('+')) vi.advanceTimersByTime(Number(step.slice(1)));
    else if (step === 'leave') hover.leave();
    else if (step === 'cancel') hover.cancel();
    else hover.enter(step.slice('enter '.length));
  }
  return shown;
}

describe('hover previews', () => {
  it.each<[string, string[], (string | null)[]]>([
    ['a rest shows the move', ['enter a', `+${HOVER_REST_MS}`], ['a']],
    ['passing over moves shows nothing', ['enter a', '+50', 'leave', 'enter b', '+50', 'leave', `+${HOVER_REST_MS}`], []],
    ['a click before the rest shows nothing', ['enter a', '+50', 'cancel', `+${HOVER_REST_MS}`], []],
    ['once shown, the next move follows at once', ['enter a', `+${HOVER_REST_MS}`, 'leave', '+10', 'enter b'], ['a', 'b']],
    ['leaving hides it after the gap', ['enter a', `+${HOVER_REST_MS}`, 'leave', `+${HOVER_GAP_MS - 1}`], ['a']],
    ['leaving for good hides it', ['enter a', `+${HOVER_REST_MS}`, 'leave', `+${HOVER_GAP_MS}`], ['a', null]],
    ['after it hid, the next move waits for a rest again', ['enter a', `+${HOVER_REST_MS}`, 'leave', `+${HOVER_GAP_MS}`, 'enter b', '+10'], ['a', null]],
    ['a click hides a shown preview at once', ['enter a', `+${HOVER_REST_MS}`, 'cancel'], ['a', null]],
  ])('%s', (_name, script, shown) => {
    expect(run(script)).toEqual(shown);
  });
});
