import { START_FEN } from '../chess';
import { finalFenOfPgn } from './finalPosition';
import { finalPositionReader, type FinalPositionAnswer, type FinalPositionQuestion, type PositionWorker } from './finalPositionReader';

const FOOLS_MATE = '[White "a"]\n[Black "b"]\n\n1. f3 e5 2. g4 Qh4# 0-1';
const FOOLS_MATE_FEN = 'rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3';
const SCHOLARS_MATE = '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0';
const SCHOLARS_MATE_FEN = 'r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4';

describe('finalFenOfPgn', () => {
  it.each([
    ['plays the moves through', FOOLS_MATE, FOOLS_MATE_FEN],
    ['falls back to the FEN tag of an illegal game', '[FEN "8/8/8/8/8/8/4k3/4K3 w - - 0 1"]\n\n1. Qh5 *', '8/8/8/8/8/8/4k3/4K3 w - - 0 1'],
    ['falls back to the initial position', '1. e5 e4 *', START_FEN],
  ])('%s', (_, pgn, fen) => expect(finalFenOfPgn(pgn)).toBe(fen));
});

/** A worker stand-in that keeps the questions until the test answers them. */
class FakeWorker implements PositionWorker {
  onmessage: ((event: MessageEvent<FinalPositionAnswer>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  questions: FinalPositionQuestion[] = [];
  terminated = false;
  postMessage(question: FinalPositionQuestion) {
    this.questions.push(question);
  }
  terminate() {
    this.terminated = true;
  }
  answer(question: FinalPositionQuestion, fen: unknown = finalFenOfPgn(question.pgn)) {
    this.onmessage?.({ data: { id: question.id, fen } } as MessageEvent<FinalPositionAnswer>);
  }
}

describe('finalPositionReader', () => {
  it('starts one worker on the first question and matches its answers to the questions, in any order', async () => {
    const worker = new FakeWorker();
    const start = vi.fn(() => worker);
    const reader = finalPositionReader(start);
    expect(start).not.toHaveBeenCalled();
    const fools = reader.read(FOOLS_MATE);
    const scholars = reader.read(SCHOLARS_MATE);
    expect(worker.questions.map((q) => q.pgn)).toEqual([FOOLS_MATE, SCHOLARS_MATE]);
    worker.answer(worker.questions[1]);
    worker.answer(worker.questions[0]);
    expect(await Promise.all([fools, scholars])).toEqual([FOOLS_MATE_FEN, SCHOLARS_MATE_FEN]);
    expect(start).toHaveBeenCalledTimes(1);
  });

  it('reads on the page thread where no worker can be started', async () => {
    const start = vi.fn(() => null);
    const reader = finalPositionReader(start);
    expect(await reader.read(FOOLS_MATE)).toBe(FOOLS_MATE_FEN);
    expect(await reader.read(SCHOLARS_MATE)).toBe(SCHOLARS_MATE_FEN);
    expect(start).toHaveBeenCalledTimes(1);
  });

  it('gives a failed worker up: what it owed and every later question are read on the page thread', async () => {
    const worker = new FakeWorker();
    const start = vi.fn(() => worker);
    const reader = finalPositionReader(start);
    const owed = reader.read(FOOLS_MATE);
    worker.onerror?.(new Event('error'));
    expect(await owed).toBe(FOOLS_MATE_FEN);
    expect(worker.terminated).toBe(true);
    expect(await reader.read(SCHOLARS_MATE)).toBe(SCHOLARS_MATE_FEN);
    expect(worker.questions).toHaveLength(1);
    expect(start).toHaveBeenCalledTimes(1);
  });

  it('reads a question itself when the worker answers it without a position', async () => {
    const worker = new FakeWorker();
    const reader = finalPositionReader(() => worker);
    const read = reader.read(FOOLS_MATE);
    worker.answer({ id: 999, pgn: '' }, 'stray answer to nothing asked');
    worker.answer(worker.questions[0], null);
    expect(await read).toBe(FOOLS_MATE_FEN);
  });
});
