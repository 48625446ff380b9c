import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { BoardView } from '../../board';
import { useAppStore } from '../../store';
import { EntryGuard } from './EntryGuard';
import { MessageBubble } from './MessageBubble';
import { cutText } from './pinnedText';
import { STREAMING_ENTRY, ThinkingCard } from './StreamingAnswer';

/** An entry's text without its enrichment placeholders, for when it cannot be drawn. */
const plainText = (content: string) => content.replace(/[\uFF62\uFF5F][^\uFF62\uFF63\uFF5F\uFF60]*[\uFF63\uFF60]/g, '');

/** Scrolled further than this from the end, the reader is away and the transcript stops following. */
const AWAY_PX = 50;

/** The transcript: entries, the answer being streamed, and the last question scrolled past, pinned on top. */
export function MessageList() {
  const messages = useAppStore((s) => s.messages);
  const streamingContent = useAppStore((s) => s.streamingContent);
  const isStreaming = useAppStore((s) => s.isStreaming);
  const scrollSignal = useAppStore((s) => s.scrollToBottomSignal);
  const orientation = useAppStore((s) => s.boardState?.orientation ?? 'white');
  const area = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const end = useRef<HTMLDivElement>(null);
  const away = useRef(false);
  const lastTop = useRef(0);
  const passed = useRef(new Set<string>());
  const [pinnedId, setPinnedId] = useState<string | null>(null);

  // The streamed answer's entry is keyed by its stream; the answer it becomes keeps that key,
  // so its drawn text and boards are kept rather than drawn anew.
  const streamRef = useRef<{ key: string; entries: number } | null>(null);
  const streamKeys = useRef(new Map<string, string>());
  if (isStreaming && !streamRef.current) streamRef.current = { key: `stream-${crypto.randomUUID()}`, entries: messages.length };
  if (!isStreaming && streamRef.current) {
    const last = messages.at(-1);
    if (messages.length > streamRef.current.entries && last?.role === 'assistant') streamKeys.current.set(last.id, streamRef.current.key);
    streamRef.current = null;
  }
  const stream = isStreaming ? streamRef.current : null;
  const entryKey = (id: string) => streamKeys.current.get(id) ?? id;

  // Only a move up the transcript takes the reader away: a glide towards the end, content
  // growing below it or shrinking content that pulls the view down never does, although each
  // can leave the view far from the (new) end for a moment. Back near the end, it follows again.
  const noteScroll = (el: HTMLElement) => {
    const top = el.scrollTop;
    if (el.scrollHeight - top - el.clientHeight <= AWAY_PX) away.current = false;
    else if (top < lastTop.current - 1) away.current = true;
    lastTop.current = top;
  };

  const onScroll = () => {
    const el = area.current;
    if (!el) return;
    noteScroll(el);
    remeasurePassed(el);
  };
  const scrollToEnd = useCallback(() => end.current?.scrollIntoView?.({ behavior: 'smooth' }), []);

  // The observer reports only crossings of the area's edge; a jump that carries a question
  // from below the area to above it in one step (scrolling to the end) crosses nothing, so
  // each scroll also measures the questions where they now are.
  const remeasurePassed = (root: HTMLElement) => {
    const top = root.getBoundingClientRect().top;
    let changed = false;
    root.querySelectorAll<HTMLElement>('[data-role="user"]').forEach((el) => {
      const rect = el.getBoundingClientRect();
      if (rect.height === 0) return;
      const id = el.dataset.messageId!;
      const isPassed = rect.bottom < top + 1 && rect.top < top;
      if (isPassed === passed.current.has(id)) return;
      changed = true;
      if (isPassed) passed.current.add(id);
      else passed.current.delete(id);
    });
    if (changed) updatePinned();
  };

  useEffect(() => {
    if (!away.current) scrollToEnd();
  }, [messages, streamingContent, scrollToEnd]);

  // A glide aims at the end as it was when it started; boards and text that lay out later, or
  // the next piece of a streamed answer, move the end further. While the reader follows, any
  // change of the content's or the area's size puts the view at the end at once.
  useLayoutEffect(() => {
    const root = area.current;
    if (!root || !content.current || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      // A move up not reported yet by a scroll event still counts.
      noteScroll(root);
      if (away.current || root.scrollHeight - root.scrollTop - root.clientHeight <= 1) return;
      root.scrollTop = root.scrollHeight;
      lastTop.current = root.scrollTop;
    });
    observer.observe(content.current);
    observer.observe(root);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    if (scrollSignal === 0) return;
    away.current = false;
    scrollToEnd();
  }, [scrollSignal, scrollToEnd]);

  const updatePinned = useCallback(() => {
    const last = [...useAppStore.getState().messages].reverse().find((m) => m.role === 'user' && passed.current.has(m.id));
    setPinnedId(last?.id ?? null);
  }, []);

  useLayoutEffect(() => {
    const root = area.current;
    if (!root || typeof IntersectionObserver === 'undefined') return;
    passed.current.clear();
    const observer = new IntersectionObserver(
      (entries) => {
        const top = root.getBoundingClientRect().top;
        for (const entry of entries) {
          const id = (entry.target as HTMLElement).dataset.messageId!;
          if (!entry.isIntersecting && entry.boundingClientRect.top < top) passed.current.add(id);
          else passed.current.delete(id);
        }
        updatePinned();
      },
      { root, rootMargin: '-1px 0px 0px 0px', threshold: 0 },
    );
    root.querySelectorAll('[data-role="user"]').forEach((el) => observer.observe(el));
    updatePinned();
    return () => observer.disconnect();
  }, [messages, updatePinned]);

  const pinned = messages.find((m) => m.id === pinnedId);
  const scrollBack = () =>
    area.current?.querySelector(`[data-message-id="${CSS.escape(pinnedId ?? '')}"]`)?.scrollIntoView({ behavior: 'smooth', block: 'start' });

  return (
    <div className="message-list">
      {pinned && (
        <button type="button" className="pinned-question" title="Click to scroll back to this question" onClick={scrollBack}>
          {pinned.positionBoard && (
            <span className="pinned-question__board">
              <BoardView fen={pinned.positionBoard.fen} orientation={orientation} showNav={false} showNotation={false} boardMaxWidth={96} />
            </span>
          )}
          <span className="pinned-question__text">{cutText(pinned.content, 80)}</span>
          <span className="pinned-question__arrow">↑</span>
        </button>
      )}
      <div className="message-list__scroll" ref={area} onScroll={onScroll}>
        <div className="message-list__content" ref={content}>
          {[
            ...messages.map((message) => (
              <div key={entryKey(message.id)} className="message-list__entry" data-message-id={message.id} data-role={message.role}>
                <EntryGuard fallbackText={plainText(message.content)} resetKey={message}>
                  <MessageBubble message={message} />
                </EntryGuard>
              </div>
            )),
            // In the same list as the entries, under the key its finished entry will have.
            stream && (
              <div key={stream.key} className="message-list__stream">
                {streamingContent ? (
                  // The same components as a finished entry's (see `StreamingAnswer`), so the
                  // answer that replaces it keeps what is drawn.
                  <EntryGuard fallbackText={streamingContent} resetKey={streamingContent}>
                    <MessageBubble message={STREAMING_ENTRY} streaming />
                  </EntryGuard>
                ) : (
                  <ThinkingCard />
                )}
              </div>
            ),
          ]}
          <div ref={end} className="message-list__end" />
        </div>
      </div>
    </div>
  );
}
