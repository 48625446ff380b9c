// Requests to one site made one after another: the chess sites ask their API users for one
// request at a time and answer requests sent alongside another with 429.

export type Turns = <T>(task: () => Promise<T>) => Promise<T>;

/** Runs each task given once the tasks given before it have ended, whether they succeeded or not. */
export function oneAtATime(): Turns {
  let last: Promise<unknown> = Promise.resolve();
  return <T>(task: () => Promise<T>) => {
    const run = last.then(task, task);
    last = run.catch(() => undefined);
    return run;
  };
}
