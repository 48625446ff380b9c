import type { HostBridge, HostEvent } from '../bridge';

type Answer = unknown | ((args: Record<string, unknown>) => unknown);

export interface FakeBridge extends HostBridge {
  /** Every invoke in call order. */
  readonly invokes: { name: string; args: Record<string, unknown> }[];
  /** Names of the events currently listened to, one entry per handler. */
  listening(): string[];
  /** Delivers a host event to the page's handlers of that name. */
  fire(name: string, payload: unknown): void;
  /** What a command resolves with; a function gets the args, a thrown text rejects. */
  answer(name: string, answer: Answer): void;
  /** Makes every later listen() of that name reject. */
  failListen(name: string): void;
}

/** A stand-in for the host: records invokes, delivers events on demand. */
export function createFakeBridge(): FakeBridge {
  const handlers = new Map<string, Set<(event: HostEvent) => void>>();
  const answers = new Map<string, Answer>();
  const refusedListens = new Set<string>();
  const invokes: { name: string; args: Record<string, unknown> }[] = [];

  return {
    invokes,
    listening: () => [...handlers].flatMap(([name, set]) => [...set].map(() => name)),
    fire(name, payload) {
      for (const handler of [...(handlers.get(name) ?? [])]) handler({ payload });
    },
    answer: (name, answer) => void answers.set(name, answer),
    failListen: (name) => void refusedListens.add(name),
    async invoke(name, args = {}) {
      invokes.push({ name, args });
      const answer = answers.get(name);
      return typeof answer === 'function' ? answer(args) : (answer ?? null);
    },
    async listen(name, handler) {
      if (refusedListens.has(name)) throw `event.listen not allowed: ${name}`;
      const set = handlers.get(name) ?? new Set();
      handlers.set(name, set);
      set.add(handler);
      return async () => {
        set.delete(handler);
      };
    },
    emit(name, payload) {
      this.fire(name, payload);
    },
  };
}

export function installFakeBridge(): FakeBridge {
  const bridge = createFakeBridge();
  window.__host = bridge;
  return bridge;
}
