// A queue shared by several owners that serves them in turn: one owner's long backlog
// delays another owner's first item by at most one item per waiting owner.

export class FairQueue<T> {
  /** Owners with waiting items, in the order they are served next (Map keeps insertion order). */
  private readonly byOwner = new Map<string, T[]>();
  private count = 0;

  get size(): number {
    return this.count;
  }

  push(owner: string, item: T): void {
    const waiting = this.byOwner.get(owner);
    if (waiting) waiting.push(item);
    else this.byOwner.set(owner, [item]);
    this.count++;
  }

  /** The first item of the owner whose turn it is; that owner then goes to the back of the line. */
  shift(): T | undefined {
    for (const [owner, waiting] of this.byOwner) {
      const item = waiting.shift() as T;
      this.byOwner.delete(owner);
      if (waiting.length > 0) this.byOwner.set(owner, waiting);
      this.count--;
      return item;
    }
    return undefined;
  }

  /** Removes and returns every waiting item. */
  drain(): T[] {
    const all = [...this.byOwner.values()].flat();
    this.byOwner.clear();
    this.count = 0;
    return all;
  }
}
