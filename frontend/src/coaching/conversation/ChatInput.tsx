import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { BoardView } from '../../board';
import { useAppStore } from '../../store';
import { sendQuestion } from './answerStream';
import { cutText } from './pinnedText';

export interface ChatInputProps {
  /** The preview of the current position was clicked. */
  onPositionPreviewClick?: () => void;
}

function placeholderText(queued: boolean, gameRunning: boolean, busy: boolean): string {
  if (queued) return 'Message queued…';
  if (gameRunning) return 'Analyzing game, one moment…';
  if (busy) return 'Analyzing position, one moment…';
  return 'Ask a question...';
}

/** The question box. While the position or game is being analysed, one question waits in a queue. */
export function ChatInput({ onPositionPreviewClick }: ChatInputProps) {
  const pendingInputText = useAppStore((s) => s.pendingInputText);
  const isStreaming = useAppStore((s) => s.isStreaming);
  const sessionOpen = useAppStore((s) => s.coachingSessionId !== null);
  const readiness = useAppStore((s) => s.readiness);
  const gameRunning = useAppStore((s) => s.gameAnalysisReadiness === 'running');
  const [text, setText] = useState('');
  const [queued, setQueued] = useState<string | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const box = useRef<HTMLTextAreaElement>(null);
  const busy = readiness === 'pending' || readiness === 'running' || gameRunning;

  useEffect(() => {
    if (pendingInputText === null) return;
    setText(pendingInputText);
    useAppStore.getState().clearPendingInputText();
    setTimeout(() => box.current?.focus(), 0);
  }, [pendingInputText]);

  const send = useCallback((question: string) => {
    void sendQuestion(question).then((sent) => {
      // A question that could not go out stays in the box, unless something new was typed.
      if (!sent) setText((current) => current || question);
    });
  }, []);

  useEffect(() => {
    if (queued === null || busy || isStreaming || !sessionOpen) return;
    setQueued(null);
    send(queued);
  }, [queued, busy, isStreaming, sessionOpen, send]);

  const submit = () => {
    const question = text.trim();
    if (!question || isStreaming || !sessionOpen || queued !== null) return;
    setText('');
    if (busy) setQueued(question);
    else send(question);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      submit();
    }
  };

  const disabled = isStreaming || queued !== null;

  return (
    <div className="chat-input">
      {previewOpen && <PositionPreview onClick={onPositionPreviewClick} />}
      {queued !== null && (
        <div className="chat-input__queued">
          <span className="chat-input__queued-dot" />
          <span>Queued ·</span>
          <span className="chat-input__queued-text">{cutText(queued, 40)}</span>
          <button
            type="button"
            aria-label="Cancel queued message"
            onClick={() => {
              setText(queued);
              setQueued(null);
            }}
          >
            ✕
          </button>
        </div>
      )}
      <div className="chat-input__row">
        <textarea
          ref={box}
          className="chat-input__box"
          rows={2}
          value={text}
          disabled={disabled}
          placeholder={placeholderText(queued !== null, gameRunning, busy)}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          onFocus={() => setPreviewOpen(true)}
          onBlur={() => setPreviewOpen(false)}
        />
        <button type="button" className="chat-input__send" aria-label="Send" disabled={disabled || !text.trim()} onClick={submit}>
          →
        </button>
      </div>
    </div>
  );
}

function PositionPreview({ onClick }: { onClick?: () => void }) {
  const board = useAppStore((s) => s.boardState);
  if (!board) return null;
  const black = board.fen.split(' ')[1] === 'b';
  return (
    <div className="position-preview" onMouseDown={(event) => event.preventDefault()} onClick={onClick}>
      <div className="position-preview__caption">Current position</div>
      <div className="position-preview__board">
        <BoardView fen={board.fen} orientation={board.orientation} lastMove={board.lastMove} showNav={false} showNotation={false} boardMaxWidth={140} />
      </div>
      <div className="position-preview__turn">
        <span className={black ? 'turn-dot turn-dot--black' : 'turn-dot turn-dot--white'} />
        {black ? 'Black' : 'White'} to move
      </div>
    </div>
  );
}
