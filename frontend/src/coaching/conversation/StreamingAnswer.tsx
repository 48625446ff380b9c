import { useAppStore, type ChatMessage } from '../../store';
import { MessageBubble } from './MessageBubble';

/** Stands for the answer while it streams; the entry's content comes from the store. */
export const STREAMING_ENTRY: ChatMessage = { id: '', role: 'assistant', content: '', created_at: '' };

/** The answer as it arrives; parsed again only when its text or start position changes. */
export function StreamingAnswer() {
  return <MessageBubble message={STREAMING_ENTRY} streaming />;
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
