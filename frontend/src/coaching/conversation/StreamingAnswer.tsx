import { useMemo } from 'react';
import { useAppStore } from '../../store';
import { StreamingAnswerBody } from '../enrichments';
import { parseStreamingTags, repairPartialMarkdown, splitAnswer } from '../tags';

/** The answer as it arrives; parsed again only when its text or start position changes. */
export function StreamingAnswer() {
  const content = useAppStore((s) => s.streamingContent);
  const startFen = useAppStore((s) => s.boardState?.fen ?? '');
  const thinking = useAppStore((s) => s.isThinkingTools);
  const { pieces, sequences } = useMemo(() => {
    const parsed = parseStreamingTags(content, startFen);
    return { pieces: splitAnswer(repairPartialMarkdown(parsed.text)), sequences: parsed.sequences };
  }, [content, startFen]);
  const endsPending = pieces.at(-1)?.kind === 'pending';

  return (
    <div className="answer-card" data-testid="streaming-answer">
      <div className="bubble-caption">AI Coach</div>
      <StreamingAnswerBody pieces={pieces} sequences={sequences} startFen={startFen} />
      {!endsPending && <span className="stream-cursor" aria-hidden="true" />}
      {thinking && (
        <div className="thinking-tools">
          <span className="thinking-tools__ring" />
          Analyzing position…
        </div>
      )}
    </div>
  );
}

/** The answer card before any text has arrived. */
export function ThinkingCard() {
  const status = useAppStore((s) => s.streamingStatus);
  return (
    <div className="answer-card" data-testid="thinking-card">
      <div className="bubble-caption">AI Coach</div>
      <div className="thinking-dots" aria-hidden="true">
        <span />
        <span />
        <span />
      </div>
      <div className="thinking-status">{status || 'Preparing coaching response…'}</div>
    </div>
  );
}
