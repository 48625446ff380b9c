import './enrichments.css';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAppStore } from '../../store';
import type { FollowupEnrichment } from '../tags';
import { useEscapeKey } from '../../dialogs';
import { useOutsidePress } from './useOutsidePress';

/**
 * The "💬" button of suggested follow-up questions; a chosen question goes into the question box
 * about the follow-up's own position, else about the position the answer was about (`answerFen`).
 */
export function FollowupMenu({ followup, answerFen }: { followup: FollowupEnrichment; answerFen?: string }) {
  const populate = useAppStore((s) => s.populateInputWithQuestion);
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLSpanElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLSpanElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(ref, open, close);
  useEscapeKey(open, close, toggle);
  // The menu opens above its button; near the top of the transcript it would be cut off by the
  // scroll area, so the transcript scrolls just enough to show all of it.
  useEffect(() => {
    if (open) popover.current?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [open]);

  return (
    <span className="followup-menu" ref={ref}>
      <button
        ref={toggle}
        type="button"
        className={open ? 'followup-menu__toggle followup-menu__toggle--open' : 'followup-menu__toggle'}
        title="Suggested follow-up questions"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        💬
      </button>
      {open && (
        <span className="followup-menu__popover" role="menu" ref={popover}>
          {followup.questions.map((question) => (
            <button
              key={question}
              type="button"
              role="menuitem"
              className="followup-menu__item"
              onClick={() => {
                setOpen(false);
                populate(question, followup.fen || answerFen);
              }}
            >
              {question}
            </button>
          ))}
        </span>
      )}
    </span>
  );
}
