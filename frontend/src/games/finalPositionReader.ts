// Final positions of game texts, read by one worker started on the first question. Where no
// worker can be had (or it fails), the page's own thread reads them: slower, never wrong.
import { finalFenOfPgn } from './finalPosition';

export interface FinalPositionQuestion {
  readonly id: number;
  readonly pgn: string;
}

export interface FinalPositionAnswer {
  readonly id: number;
  readonly fen: string;
}

/** What the reader needs of a worker; the real one, or a stand-in in tests. */
export interface PositionWorker {
  onmessage: ((event: MessageEvent<FinalPositionAnswer>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(question: FinalPositionQuestion): void;
  terminate(): void;
}

export type StartWorker = () => PositionWorker | null;

const startBundledWorker: StartWorker = () => {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./finalPositionWorker.ts', import.meta.url), { type: 'module' }) as PositionWorker;
  } catch {
    return null;
  }
};

export interface FinalPositionReader {
  read(pgn: string): Promise<string>;
}

export function finalPositionReader(start: StartWorker = startBundledWorker): FinalPositionReader {
  let worker: PositionWorker | null | undefined;
  let nextId = 0;
  const waiting = new Map<number, { pgn: string; resolve(fen: string): void }>();

  /** The worker is given up: what it still owed is read here, and so is everything after. */
  const giveUp = () => {
    worker?.terminate();
    worker = null;
    const owed = [...waiting.values()];
    waiting.clear();
    for (const { pgn, resolve } of owed) resolve(finalFenOfPgn(pgn));
  };

  const started = (): PositionWorker | null => {
    if (worker !== undefined) return worker;
    worker = start();
    if (worker) {
      worker.onmessage = ({ data }) => {
        const entry = waiting.get(data?.id);
        if (!entry) return;
        waiting.delete(data.id);
        entry.resolve(typeof data.fen === 'string' ? data.fen : finalFenOfPgn(entry.pgn));
      };
      worker.onerror = giveUp;
    }
    return worker;
  };

  return {
    read(pgn) {
      const reader = started();
      if (!reader) return Promise.resolve(finalFenOfPgn(pgn));
      return new Promise((resolve) => {
        const id = nextId++;
        waiting.set(id, { pgn, resolve });
        try {
          reader.postMessage({ id, pgn });
        } catch {
          giveUp();
        }
      });
    },
  };
}
