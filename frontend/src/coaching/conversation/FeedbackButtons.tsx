import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { sendMessageFeedback } from '../../api';
import { FEEDBACK_NOTE_MAX_LENGTH } from '../../api/wire';
import { useFocusTrap } from '../../dialogs';
import { useAppStore, type ChatMessage } from '../../store';

type Rating = 'up' | 'down';

function Thumb({ down }: { down?: boolean }) {
  return (
    <svg width="14" height="14" viewBox="0 0 24 24" aria-hidden="true" style={down ? { transform: 'rotate(180deg)' } : undefined}>
      <path
        fill="currentColor"
        d="M2 21h4V9H2v12zm20-11a2 2 0 0 0-2-2h-6.3l1-4.6v-.3c0-.4-.2-.8-.4-1.1L13.2 1 6.6 7.6C6.2 8 6 8.5 6 9v10a2 2 0 0 0 2 2h9c.8 0 1.5-.5 1.8-1.2l3-7.1c.1-.2.2-.5.2-.7v-2z"
      />
    </svg>
  );
}

/** Rates an answer; the rating shows at once and is put back when the service refuses it. */
export function FeedbackButtons({ message, cardRef }: { message: ChatMessage; cardRef: RefObject<HTMLElement | null> }) {
  const [running, setRunning] = useState(false);
  const [asking, setAsking] = useState(false);
  const [note, setNote] = useState('');
  const rating = message.feedback ?? null;
  const popover = useRef<HTMLDivElement>(null);

  const record = useCallback(
    async (next: Rating | null, text?: string) => {
      const { setMessageFeedback } = useAppStore.getState();
      setMessageFeedback(message.id, next);
      setRunning(true);
      try {
        await sendMessageFeedback(message.id, next, text);
      } catch {
        useAppStore.getState().setMessageFeedback(message.id, rating);
      } finally {
        setRunning(false);
      }
    },
    [message.id, rating],
  );

  const closeWith = useCallback(
    (text?: string) => {
      setAsking(false);
      setNote('');
      void record('down', text);
    },
    [record],
  );

  useEffect(() => {
    if (!asking) return;
    const onPress = (event: MouseEvent) => {
      if (!cardRef.current?.contains(event.target as Node)) closeWith();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [asking, cardRef, closeWith]);

  // Escape dismisses the note as the Dismiss button does.
  useFocusTrap(popover, asking, { onEscape: () => closeWith() });

  const buttonClass = (kind: Rating) => `feedback-btn${rating === kind ? ` feedback-btn--${kind}` : ''}`;

  return (
    <div className="feedback-buttons">
      <button type="button" className={buttonClass('up')} title="Helpful" aria-pressed={rating === 'up'} disabled={running} onClick={() => void record(rating === 'up' ? null : 'up')}>
        <Thumb />
      </button>
      <button
        type="button"
        className={buttonClass('down')}
        title="Not helpful"
        aria-pressed={rating === 'down'}
        disabled={running}
        onClick={() => (rating === 'down' ? void record(null) : setAsking(true))}
      >
        <Thumb down />
      </button>
      {asking && (
        <div className="feedback-popover" role="dialog" aria-modal="true" aria-label="What went wrong?" ref={popover}>
          <div className="feedback-popover__title">What went wrong?</div>
          <textarea
            rows={3}
            placeholder="Optional…"
            maxLength={FEEDBACK_NOTE_MAX_LENGTH}
            value={note}
            onChange={(event) => setNote(event.target.value)}
          />
          <div className="feedback-popover__actions">
            <button type="button" className="btn-secondary" onClick={() => closeWith()}>
              Dismiss
            </button>
            <button type="button" className="btn-primary" onClick={() => closeWith(note.trim() || undefined)}>
              Send
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
