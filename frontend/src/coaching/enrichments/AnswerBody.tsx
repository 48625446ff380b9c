import { useMemo } from 'react';
import type { ChatMessage } from '../../store';
import { AnswerPieces, finishedAnswerPieces, type AnswerPiecesProps } from './AnswerPieces';

/** A finished answer: Markdown runs with their position chips, and the enrichment views between them. */
export function AnswerBody({ message }: { message: ChatMessage }) {
  return <AnswerPieces {...useFinishedAnswer(message)!} />;
}

/** The pieces of a finished answer (none without one), read again only when what they are made of changes. */
export function useFinishedAnswer(message: ChatMessage | null): AnswerPiecesProps | null {
  const { content, enrichments, contextFen, positionBoard } = message ?? {};
  return useMemo(
    () => (message ? finishedAnswerPieces(message) : null),
    // The message record itself changes with its rating, which the pieces do not show.
    [content, enrichments, contextFen, positionBoard],
  );
}
