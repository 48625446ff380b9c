import { useAppStore, type ChatMessage } from '../../store';
import {
  parseStreamingTags,
  repairPartialMarkdown,
  splitAnswer,
  type AnswerPiece,
  type BoardPosEnrichment,
  type Enrichment,
  type FollowupEnrichment,
} from '../tags';
import { AnswerMarkdown } from './AnswerMarkdown';
import { FollowupMenu } from './FollowupMenu';
import { SequenceSkeleton } from './SequenceSkeleton';
import { SequenceViewer } from './SequenceViewer';

export interface AnswerPiecesProps {
  pieces: readonly AnswerPiece[];
  /** What each slot stands for: a finished answer's enrichments, or a streamed answer's completed sequences. */
  enrichments: ReadonlyMap<string, Enrichment>;
  /** Position chips drawn inside the text (finished answers only). */
  chips?: ReadonlyMap<string, BoardPosEnrichment>;
  /** Follow-ups shown inside their sequence's viewer (finished answers only). */
  followupsBySequence?: ReadonlyMap<string, FollowupEnrichment[]>;
  fallbackFen: string;
}

/** A finished answer's pieces: text runs keep their chips, the other enrichments stand between them. */
export function finishedAnswerPieces(message: ChatMessage): AnswerPiecesProps {
  const list = message.enrichments ?? [];
  const enrichments = new Map<string, Enrichment>(list.map((e) => [e.id, e]));
  const chips = new Map(list.filter((e): e is BoardPosEnrichment => e.type === 'boardpos').map((e) => [e.id, e]));
  const followupsBySequence = new Map<string, FollowupEnrichment[]>();
  for (const e of list) {
    if (e.type === 'followup' && e.seqId) followupsBySequence.set(e.seqId, [...(followupsBySequence.get(e.seqId) ?? []), e]);
  }
  const pieces = splitAnswer(message.content, (id) => chips.has(id));
  return { pieces, enrichments, chips, followupsBySequence, fallbackFen: message.contextFen ?? message.positionBoard?.fen ?? '' };
}

/** A growing answer's pieces, read from the text so far with `startFen` as the sequences' start. */
export function streamingAnswerPieces(content: string, startFen: string): AnswerPiecesProps {
  const parsed = parseStreamingTags(content, startFen);
  return { pieces: splitAnswer(repairPartialMarkdown(parsed.text)), enrichments: parsed.sequences, fallbackFen: startFen };
}

/**
 * The body of an answer, finished or still arriving. Its parts are keyed by what they are
 * (the n-th text run, the n-th slot of an id), so a streamed answer that ends keeps its drawn
 * text and boards: only what changed is drawn again.
 */
export function AnswerPieces({ pieces, enrichments, chips, followupsBySequence, fallbackFen }: AnswerPiecesProps) {
  const orientation = useAppStore((s) => s.boardState?.orientation ?? 'white');
  let runs = 0;
  const seen = new Map<string, number>();
  return (
    <>
      {pieces.map((piece) => {
        if (piece.kind === 'text') {
          const key = `text-${runs++}`;
          return piece.text.trim() ? <AnswerMarkdown key={key} text={piece.text} chips={chips} /> : null;
        }
        const nth = seen.get(piece.id) ?? 0;
        seen.set(piece.id, nth + 1);
        const key = `${piece.id}\u0000${nth}`;
        if (piece.kind === 'pending') return <SequenceSkeleton key={`pending-${key}`} />;
        const enrichment = enrichments.get(piece.id);
        if (enrichment?.type === 'sequence') {
          return (
            <SequenceViewer
              key={`sequence-${key}`}
              sequence={enrichment}
              fallbackFen={fallbackFen}
              orientation={orientation}
              followups={followupsBySequence?.get(enrichment.id)}
            />
          );
        }
        if (enrichment?.type === 'followup' && !enrichment.seqId) return <FollowupMenu key={`followup-${key}`} followup={enrichment} answerFen={fallbackFen} />;
        return null;
      })}
    </>
  );
}
