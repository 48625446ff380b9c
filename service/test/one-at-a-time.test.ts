import { describe, expect, it } from 'vitest';
import { oneAtATime } from '../src/sites/one-at-a-time.js';

describe('one request at a time', () => {
  it('starts each task when the one before has ended, a failed one included, and passes each result on', async () => {
    const turns = oneAtATime();
    const log: string[] = [];
    const task = (name: string, fail = false) => async () => {
      log.push(`start ${name}`);
      await new Promise((resolve) => setImmediate(resolve));
      log.push(`end ${name}`);
      if (fail) throw new Error(`${name} failed`);
      return name;
    };
    const results = await Promise.allSettled([turns(task('a')), turns(task('b', true)), turns(task('c'))]);
    expect(log).toEqual(['start a', 'end a', 'start b', 'end b', 'start c', 'end c']);
    expect(results.map((r) => (r.status === 'fulfilled' ? r.value : (r.reason as Error).message))).toEqual(['a', 'b failed', 'c']);
  });
});
