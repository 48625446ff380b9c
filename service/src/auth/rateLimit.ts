// Sliding-window limit on attempts per key (sign-in attempts per e-mail address).
export class RateLimiter {
  private readonly attempts = new Map<string, number[]>();

  constructor(private readonly config: { limit: number; windowMs: number }) {}

  /** Records an attempt; returns the seconds to wait when the key is over its limit, else 0. */
  hit(key: string, now = Date.now()): number {
    const since = now - this.config.windowMs;
    const recent = (this.attempts.get(key) ?? []).filter((t) => t > since);
    if (recent.length >= this.config.limit) {
      this.attempts.set(key, recent);
      return Math.ceil((recent[0] + this.config.windowMs - now) / 1000);
    }
    recent.push(now);
    this.attempts.set(key, recent);
    if (this.attempts.size > 10_000) this.prune(since);
    return 0;
  }

  private prune(since: number): void {
    for (const [key, times] of this.attempts) if (times.every((t) => t <= since)) this.attempts.delete(key);
  }
}
