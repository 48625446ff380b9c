import { useMemo } from 'react';
import { useAppStore, type ChatMessage } from '../../store';
import { splitAnswer, type BoardPosEnrichment, type Enrichment, type FollowupEnrichment } from '../tags';
import { AnswerMarkdown } from './AnswerMarkdown';
import { FollowupMenu } from './FollowupMenu';
import { SequenceViewer } from './SequenceViewer';

/** A finished answer: Markdown runs with their position chips, and the enrichment views between them. */
export function AnswerBody({ message }: { message: ChatMessage }) {
  const orientation = useAppStore((s) => s.boardState?.orientation ?? 'white');
  const { pieces, byId, chips, followupsBySequence } = useMemo(() => {
    const enrichments = message.enrichments ?? [];
    const byId = new Map<string, Enrichment>(enrichments.map((e) => [e.id, e]));
    const chips = new Map(enrichments.filter((e): e is BoardPosEnrichment => e.type === 'boardpos').map((e) => [e.id, e]));
    const followupsBySequence = new Map<string, FollowupEnrichment[]>();
    for (const e of enrichments) {
      if (e.type === 'followup' && e.seqId) followupsBySequence.set(e.seqId, [...(followupsBySequence.get(e.seqId) ?? []), e]);
    }
    return { pieces: splitAnswer(message.content, (id) => chips.has(id)), byId, chips, followupsBySequence };
  }, [message.content, message.enrichments]);
  const fallbackFen = message.contextFen ?? message.positionBoard?.fen ?? '';

  return (
    <>
      {pieces.map((piece, i) => {
        if (piece.kind === 'text') return piece.text.trim() ? <AnswerMarkdown key={i} text={piece.text} chips={chips} /> : null;
        const enrichment = byId.get(piece.id);
        if (enrichment?.type === 'sequence') {
          return (
            <SequenceViewer
              key={i}
              sequence={enrichment}
              fallbackFen={fallbackFen}
              orientation={orientation}
              followups={followupsBySequence.get(enrichment.id)}
            />
          );
        }
        if (enrichment?.type === 'followup' && !enrichment.seqId) return <FollowupMenu key={i} followup={enrichment} />;
        return null;
      })}
    </>
  );
}
