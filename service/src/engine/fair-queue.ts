// A queue shared by several owners that serves them in turn: one owner's long backlog
// delays another owner's first item by at most one item per waiting owner.

export class FairQueue<T> {
  /** Owners with waiting items, in the order they are served next (Map keeps insertion order). */
  private byOwner = new Map<string, T[]>();
  private count = 0;

  get size(): number {
    return this.count;
  }

  /** Items `owner` has waiting. */
  sizeOf(owner: string): number {
    return this.byOwner.get(owner)?.length ?? 0;
  }

  push(owner: string, item: T): void {
    const waiting = this.byOwner.get(owner);
    if (waiting) waiting.push(item);
    else this.byOwner.set(owner, [item]);
    this.count++;
  }

  /** Puts an item back at the head of its owner's line (the owner keeps its turn, or waits for one). */
  pushFront(owner: string, item: T): void {
    const waiting = this.byOwner.get(owner);
    if (waiting) waiting.unshift(item);
    else this.byOwner.set(owner, [item]);
    this.count++;
  }

  /** Takes `item` out of `owner`'s line; false when it was not waiting. */
  remove(owner: string, item: T): boolean {
    const waiting = this.byOwner.get(owner);
    const at = waiting?.indexOf(item) ?? -1;
    if (!waiting || at < 0) return false;
    waiting.splice(at, 1);
    if (waiting.length === 0) this.byOwner.delete(owner);
    this.count--;
    return true;
  }

  /** Makes `owner` the next one served. */
  serveNext(owner: string): void {
    const waiting = this.byOwner.get(owner);
    if (!waiting) return;
    this.byOwner.delete(owner);
    this.byOwner = new Map([[owner, waiting], ...this.byOwner]);
  }

  /** Owners with items waiting, in the order they would be served. */
  owners(): IterableIterator<string> {
    return this.byOwner.keys();
  }

  /** The first waiting item of `owner`, taken out of the line (that owner then goes to the back). */
  shiftOf(owner: string): T | undefined {
    const waiting = this.byOwner.get(owner);
    if (!waiting) return undefined;
    const item = waiting.shift() as T;
    this.byOwner.delete(owner);
    if (waiting.length > 0) this.byOwner.set(owner, waiting);
    this.count--;
    return item;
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
