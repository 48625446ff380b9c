import { memo, useMemo, useRef } from 'react';
import { BoardView } from '../../board';
import { useAppStore, type ChatMessage } from '../../store';
import { AnswerPieces, streamingAnswerPieces, useFinishedAnswer } from '../enrichments';
import { retryAnswer } from './answerStream';
import { FeedbackButtons } from './FeedbackButtons';

export interface MessageBubbleProps {
  message: ChatMessage;
  /**
   * The answer still arriving, drawn from the stream in the store (`message` is then only a
   * stand-in). The finished answer that replaces it is drawn by the same components, so what
   * was already drawn stays.
   */
  streaming?: boolean;
}

/** One transcript entry, drawn by its role. */
export const MessageBubble = memo(function MessageBubble({ message, streaming = false }: MessageBubbleProps) {
  if (streaming) return <AssistantAnswer message={null} />;
  if (message.role === 'assistant') return <AssistantAnswer message={message} />;
  if (message.role === 'error') return <ErrorEntry message={message} />;
  return <UserQuestion message={message} />;
});

/** The answer being streamed: its text so far, parsed again only when the text or start position changes. */
function useStreamedAnswer(active: boolean) {
  const content = useAppStore((s) => (active ? s.streamingContent : ''));
  const startFen = useAppStore((s) => (active ? (s.boardState?.fen ?? '') : ''));
  const thinking = useAppStore((s) => active && s.isThinkingTools);
  const pieces = useMemo(() => (active ? streamingAnswerPieces(content, startFen) : null), [active, content, startFen]);
  return pieces && { pieces, thinking, endsPending: pieces.pieces.at(-1)?.kind === 'pending' };
}

function AssistantAnswer({ message }: { message: ChatMessage | null }) {
  const card = useRef<HTMLDivElement>(null);
  const finished = useFinishedAnswer(message);
  const streamed = useStreamedAnswer(message === null);
  const body = finished ?? streamed?.pieces;
  return (
    <div className="answer-card" ref={card} data-testid={streamed ? 'streaming-answer' : undefined}>
      <div className="bubble-caption">AI Coach</div>
      {body && <AnswerPieces {...body} />}
      {message ? (
        <FeedbackButtons message={message} cardRef={card} />
      ) : (
        <>
          {!streamed?.endsPending && <span className="stream-cursor" aria-hidden="true" />}
          {streamed?.thinking && (
            <div className="thinking-tools">
              <span className="thinking-tools__ring" />
              Analyzing position…
            </div>
          )}
        </>
      )}
    </div>
  );
}

function UserQuestion({ message }: { message: ChatMessage }) {
  const snapshot = message.positionBoard;
  const orientation = useAppStore((s) => s.boardState?.orientation ?? 'white');
  const restore = snapshot ? () => useAppStore.getState().restoreBoardSnapshot(snapshot) : undefined;
  return (
    <div
      className={restore ? 'question-card question-card--restorable' : 'question-card'}
      title={restore ? 'Click to restore this position' : undefined}
      // A question's position can be brought back from the keyboard as well.
      role={restore ? 'button' : undefined}
      tabIndex={restore ? 0 : undefined}
      onClick={restore}
      onKeyDown={
        restore &&
        ((event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          restore();
        })
      }
    >
      {snapshot && (
        <div className="question-card__board">
          <BoardView fen={snapshot.fen} orientation={orientation} lastMove={snapshot.lastMove} showNav={false} showNotation={false} boardMaxWidth={120} />
        </div>
      )}
      <div className="question-card__body">
        <div className="bubble-caption">Question</div>
        <div className="question-card__text">{message.content}</div>
      </div>
    </div>
  );
}

function ErrorEntry({ message }: { message: ChatMessage }) {
  return (
    <div className="error-entry" role="alert">
      <span>⚠ {message.content}</span>
      <button type="button" className="btn-secondary" onClick={() => void retryAnswer(message.id)}>
        Try again
      </button>
    </div>
  );
}
