import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { useEscapeKey, useFocusTrap } from '../../dialogs';
import { useAppStore } from '../../store';
import type { ConversationThread } from '../../api/wire';
import { threadAge, threadCaption, threadTitle } from './threadLabels';
import './ThreadSelector.css';

/** The bar above the transcript: which thread is shown, the thread list and a new thread. */
export function ThreadSelector() {
  const coachingSessionId = useAppStore((state) => state.coachingSessionId);
  const threads = useAppStore((state) => state.conversationThreads);
  const activeId = useAppStore((state) => state.sessionId);
  const isStreaming = useAppStore((state) => state.isStreaming);
  // Read from the transcript shown, so it is right at once, before the thread list is ever loaded.
  const title = useAppStore((state) => threadTitle(state));
  const [open, setOpen] = useState(false);
  const [confirming, setConfirming] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const listButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOnOutsidePress = (event: MouseEvent) => {
      if (root.current?.contains(event.target as Node)) return;
      setOpen(false);
      setConfirming(null);
    };
    document.addEventListener('mousedown', closeOnOutsidePress);
    return () => document.removeEventListener('mousedown', closeOnOutsidePress);
  }, [open]);
  useEscapeKey(
    open,
    () => {
      setOpen(false);
      setConfirming(null);
    },
    listButton,
  );

  if (!coachingSessionId) return null;

  const toggle = () => {
    if (!open) void useAppStore.getState().loadConversationThreads(coachingSessionId);
    else setConfirming(null);
    setOpen(!open);
  };

  const choose = (thread: ConversationThread) => {
    if (thread.id === activeId || isStreaming || confirming === thread.id) return;
    // A row chosen on the keyboard goes with the list: the focus goes back to the list's button.
    if (root.current?.querySelector('.thread-selector__dropdown')?.contains(document.activeElement)) listButton.current?.focus();
    setOpen(false);
    useAppStore
      .getState()
      .switchToThread(thread.id, thread.context_fen)
      .catch(() => undefined); // The current thread stays shown.
  };

  return (
    <div className="thread-selector" ref={root}>
      <ThreadCaption title={title} place={threadCaption(threads, activeId)} />
      <div className="thread-selector__actions">
        <button ref={listButton} type="button" className="thread-selector__button" title="View conversation threads" onClick={toggle}>
          Threads {open ? '▲' : '▾'}
        </button>
        <button
          type="button"
          className="thread-selector__button"
          title="Start a new conversation thread"
          disabled={isStreaming}
          onClick={() => void useAppStore.getState().startNewThread().catch(() => undefined)}
        >
          + New
        </button>
      </div>
      {open && (
        <ThreadList
          threads={threads}
          activeId={activeId}
          confirming={confirming}
          onConfirm={setConfirming}
          onChoose={choose}
          coachingSessionId={coachingSessionId}
          listButton={listButton}
        />
      )}
    </div>
  );
}

/** The shown thread's title, then its place among the session's threads when the list is known. */
function ThreadCaption({ title, place }: { title: string; place: string | null }) {
  return (
    <span className="thread-selector__caption" title={place ? `${title} (${place})` : title}>
      <span className="thread-selector__title">{title}</span>
      {place && <span className="thread-selector__place">{place}</span>}
    </span>
  );
}

interface ThreadListProps {
  threads: ConversationThread[];
  activeId: string | null;
  coachingSessionId: string;
  confirming: string | null;
  onConfirm(threadId: string | null): void;
  onChoose(thread: ConversationThread): void;
  /** Takes the focus when a deleted thread's row goes with it. */
  listButton: RefObject<HTMLButtonElement | null>;
}

function ThreadList({ threads, activeId, coachingSessionId, confirming, onConfirm, onChoose, listButton }: ThreadListProps) {
  const isLoading = useAppStore((state) => state.isLoadingThreads);
  const [deleting, setDeleting] = useState<string | null>(null);

  const remove = async (threadId: string) => {
    setDeleting(threadId);
    try {
      await useAppStore.getState().deleteConversationThread(threadId, coachingSessionId);
    } catch {
      // The thread stays in the list.
    } finally {
      setDeleting(null);
      onConfirm(null);
    }
  };

  let body;
  if (isLoading) body = <div className="thread-selector__note">Loading…</div>;
  else if (threads.length === 0) body = <div className="thread-selector__note">No threads yet</div>;
  else
    body = threads.map((thread, index) => (
      <div
        key={thread.id}
        role="button"
        tabIndex={0}
        className={thread.id === activeId ? 'thread-row thread-row--active' : 'thread-row'}
        onClick={() => onChoose(thread)}
        onKeyDown={(event) => {
          // Keys pressed on the bin or its confirmation inside belong to those buttons.
          if (event.key !== 'Enter' || event.target !== event.currentTarget) return;
          // Handled here alone: the focus moves to "Threads", which must not take this Enter too.
          event.preventDefault();
          onChoose(thread);
        }}
      >
        <div className="thread-row__top">
          <span className="thread-row__number">#{index + 1}</span>
          {thread.id === activeId && <span className="thread-row__badge">active</span>}
          <span className="thread-row__age">{threadAge(thread.updated_at)}</span>
          <span className="thread-row__delete" onClick={(event) => event.stopPropagation()}>
            {confirming === thread.id ? (
              <DeleteConfirmation onCancel={() => onConfirm(null)} fallback={listButton}>
                <button
                  type="button"
                  className="thread-row__confirm"
                  disabled={deleting === thread.id}
                  onClick={() => void remove(thread.id)}
                >
                  {deleting === thread.id ? '…' : 'Del'}
                </button>
                <button
                  type="button"
                  className="thread-row__cancel"
                  disabled={deleting === thread.id}
                  onClick={() => onConfirm(null)}
                >
                  ✕
                </button>
              </DeleteConfirmation>
            ) : (
              <button type="button" className="thread-row__mark" title="Delete thread" onClick={() => onConfirm(thread.id)}>
                🗑
              </button>
            )}
          </span>
        </div>
        <div className="thread-row__title">{threadTitle(thread)}</div>
      </div>
    ));

  return <div className="thread-selector__dropdown">{body}</div>;
}

/** "Del" and "✕" in place of a thread's bin: holds the focus until one is chosen or Escape cancels. */
interface DeleteConfirmationProps {
  onCancel(): void;
  /** Where the focus goes when the thread was deleted, its row with it. */
  fallback: RefObject<HTMLElement | null>;
  children: ReactNode;
}

function DeleteConfirmation({ onCancel, fallback, children }: DeleteConfirmationProps) {
  const box = useRef<HTMLSpanElement>(null);
  const row = useRef<Element | null>(null);
  useFocusTrap(box, true, {
    onEscape: onCancel,
    // The bin that opened it was replaced by these buttons and comes back in their place.
    returnFocus: () => (row.current?.isConnected ? row.current.querySelector<HTMLElement>('.thread-row__mark') : fallback.current),
  });
  useEffect(() => {
    row.current = box.current?.closest('.thread-row') ?? null;
  }, []);
  return (
    <span ref={box} className="thread-row__confirmation" role="dialog" aria-modal="true" aria-label="Delete this thread?">
      {children}
    </span>
  );
}
