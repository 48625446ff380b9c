import type { AnswerPiece, SequenceEnrichment } from '../tags';
import { AnswerPieces } from './AnswerPieces';

export interface StreamingAnswerBodyProps {
  pieces: readonly AnswerPiece[];
  sequences: ReadonlyMap<string, SequenceEnrichment>;
  startFen: string;
}

/** A growing answer: Markdown runs, finished sequences and skeletons for the ones still arriving. */
export function StreamingAnswerBody({ pieces, sequences, startFen }: StreamingAnswerBodyProps) {
  return <AnswerPieces pieces={pieces} enrichments={sequences} fallbackFen={startFen} />;
}
