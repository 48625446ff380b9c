import { useAppStore } from '../../store';
import type { AnswerPiece, SequenceEnrichment } from '../tags';
import { AnswerMarkdown } from './AnswerMarkdown';
import { SequenceSkeleton } from './SequenceSkeleton';
import { SequenceViewer } from './SequenceViewer';

export interface StreamingAnswerBodyProps {
  pieces: readonly AnswerPiece[];
  sequences: ReadonlyMap<string, SequenceEnrichment>;
  startFen: string;
}

/** A growing answer: Markdown runs, finished sequences and skeletons for the ones still arriving. */
export function StreamingAnswerBody({ pieces, sequences, startFen }: StreamingAnswerBodyProps) {
  const orientation = useAppStore((s) => s.boardState?.orientation ?? 'white');
  return (
    <>
      {pieces.map((piece, i) => {
        if (piece.kind === 'text') return piece.text.trim() ? <AnswerMarkdown key={i} text={piece.text} /> : null;
        if (piece.kind === 'pending') return <SequenceSkeleton key={`pending-${piece.id}`} />;
        const sequence = sequences.get(piece.id);
        return sequence ? <SequenceViewer key={`seq-${piece.id}`} sequence={sequence} fallbackFen={startFen} orientation={orientation} /> : null;
      })}
    </>
  );
}
