// The library's worker: reads game texts to their final positions away from the page's thread,
// so cards coming into view while the library scrolls cost no frame their replay.
import { finalFenOfPgn } from './finalPosition';
import type { FinalPositionAnswer, FinalPositionQuestion } from './finalPositionReader';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<FinalPositionQuestion>) => void) | null;
  postMessage(answer: FinalPositionAnswer): void;
};

scope.onmessage = ({ data }) => scope.postMessage({ id: data.id, fen: finalFenOfPgn(data.pgn) });
