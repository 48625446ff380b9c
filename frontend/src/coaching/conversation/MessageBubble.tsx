import { memo, useRef } from 'react';
import { BoardView } from '../../board';
import { useAppStore, type ChatMessage } from '../../store';
import { AnswerBody } from '../enrichments';
import { retryAnswer } from './answerStream';
import { FeedbackButtons } from './FeedbackButtons';

/** One transcript entry, drawn by its role. */
export const MessageBubble = memo(function MessageBubble({ message }: { message: ChatMessage }) {
  if (message.role === 'assistant') return <AssistantAnswer message={message} />;
  if (message.role === 'error') return <ErrorEntry message={message} />;
  return <UserQuestion message={message} />;
});

function AssistantAnswer({ message }: { message: ChatMessage }) {
  const card = useRef<HTMLDivElement>(null);
  return (
    <div className="answer-card" ref={card}>
      <div className="bubble-caption">AI Coach</div>
      <AnswerBody message={message} />
      <FeedbackButtons message={message} cardRef={card} />
    </div>
  );
}

function UserQuestion({ message }: { message: ChatMessage }) {
  const snapshot = message.positionBoard;
  const orientation = useAppStore((s) => s.boardState?.orientation ?? 'white');
  return (
    <div
      className={snapshot ? 'question-card question-card--restorable' : 'question-card'}
      title={snapshot ? 'Click to restore this position' : undefined}
      onClick={snapshot ? () => useAppStore.getState().restoreBoardSnapshot(snapshot) : undefined}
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
