import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { BoardView } from '../../board';
import { fenKey } from '../../chess';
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

/** A question and the position it is about (null: the board's, when it is sent). */
interface Question {
  text: string;
  fen: string | null;
}

/**
 * The question box. While the position or game is being analysed, one question waits in a queue.
 * A question put into the box from an answer or a panel keeps the position it is about.
 */
export function ChatInput({ onPositionPreviewClick }: ChatInputProps) {
  const pendingInputText = useAppStore((s) => s.pendingInputText);
  const isStreaming = useAppStore((s) => s.isStreaming);
  const sessionOpen = useAppStore((s) => s.coachingSessionId !== null);
  const readiness = useAppStore((s) => s.readiness);
  const analysisFailing = useAppStore((s) => s.analysisFailing);
  const gameRunning = useAppStore((s) => s.gameAnalysisReadiness === 'running');
  const [text, setText] = useState('');
  // The position the text in the box is about, when it was put there about another one.
  const [about, setAbout] = useState<string | null>(null);
  const [queued, setQueued] = useState<Question | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const box = useRef<HTMLTextAreaElement>(null);
  const typed = useRef(text);
  typed.current = text;
  // An analysis that keeps failing holds no question back: it goes out and gets its own answer or error.
  const busy = (!analysisFailing && (readiness === 'pending' || readiness === 'running')) || gameRunning;

  useEffect(() => {
    if (pendingInputText === null) return;
    setText(pendingInputText);
    setAbout(useAppStore.getState().pendingInputFen);
    useAppStore.getState().clearPendingInputText();
    setTimeout(() => box.current?.focus(), 0);
  }, [pendingInputText]);

  const send = useCallback((question: Question) => {
    void sendQuestion(question.text, question.fen).then((sent) => {
      // A question that could not go out stays in the box, unless something new was typed.
      if (sent || typed.current) return;
      setText(question.text);
      setAbout(question.fen);
    });
  }, []);

  useEffect(() => {
    if (queued === null || busy || isStreaming || !sessionOpen) return;
    setQueued(null);
    send(queued);
  }, [queued, busy, isStreaming, sessionOpen, send]);

  const submit = () => {
    const question = { text: text.trim(), fen: about };
    if (!question.text || isStreaming || !sessionOpen || queued !== null) return;
    setText('');
    typed.current = '';
    setAbout(null);
    if (busy) setQueued(question);
    else send(question);
  };

  const edit = (value: string) => {
    setText(value);
    // An emptied box starts a question of its own, about the board.
    if (value.trim() === '') setAbout(null);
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
      {previewOpen && <PositionPreview about={about} onClick={onPositionPreviewClick} />}
      {queued !== null && (
        <div className="chat-input__queued">
          <span className="chat-input__queued-dot" />
          <span>Queued ·</span>
          <span className="chat-input__queued-text">{cutText(queued.text, 40)}</span>
          <button
            type="button"
            aria-label="Cancel queued message"
            onClick={() => {
              setText(queued.text);
              setAbout(queued.fen);
              setQueued(null);
            }}
          >
            ✕
          </button>
        </div>
      )}
      {about !== null && <AboutLine about={about} onDrop={() => setAbout(null)} />}
      <div className="chat-input__row">
        <textarea
          ref={box}
          className="chat-input__box"
          rows={2}
          value={text}
          disabled={disabled}
          placeholder={placeholderText(queued !== null, gameRunning, busy)}
          onChange={(event) => edit(event.target.value)}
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

/** Says that the question in the box is about another position than the board's; ✕ asks about the board instead. */
function AboutLine({ about, onDrop }: { about: string; onDrop(): void }) {
  const onBoard = useAppStore((s) => s.boardState !== null && fenKey(s.boardState.fen) === fenKey(about));
  if (onBoard) return null;
  return (
    <div className="chat-input__about">
      <span>About another position than the board's</span>
      <button type="button" aria-label="Ask about the board's position instead" title="Ask about the board's position instead" onClick={onDrop}>
        ✕
      </button>
    </div>
  );
}

function PositionPreview({ about, onClick }: { about: string | null; onClick?: () => void }) {
  const board = useAppStore((s) => s.boardState);
  if (!board) return null;
  const other = about !== null && fenKey(about) !== fenKey(board.fen);
  const fen = other ? about : board.fen;
  const black = fen.split(' ')[1] === 'b';
  return (
    <div className="position-preview" onMouseDown={(event) => event.preventDefault()} onClick={onClick}>
      <div className="position-preview__caption">{other ? 'Position asked about' : 'Current position'}</div>
      <div className="position-preview__board">
        <BoardView fen={fen} orientation={board.orientation} lastMove={other ? undefined : board.lastMove} showNav={false} showNotation={false} boardMaxWidth={140} />
      </div>
      <div className="position-preview__turn">
        <span className={black ? 'turn-dot turn-dot--black' : 'turn-dot turn-dot--white'} />
        {black ? 'Black' : 'White'} to move
      </div>
    </div>
  );
}
