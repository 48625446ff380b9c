import { useEffect, useState, type RefObject } from 'react';

/**
 * The nearest ancestor that scrolls vertically, or null for the window. Observers use it as
 * their root: a margin around the window does not reach past the edge of an inner scroll area,
 * which would otherwise clip everything outside its visible part.
 */
export function scrollAreaOf(element: Element): Element | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === 'auto' || overflowY === 'scroll' || overflowY === 'overlay') return node;
  }
  return null;
}

/**
 * True once the element has come into view of its scroll area (within `rootMargin`, `threshold`
 * of it visible); stays true. Without an IntersectionObserver every element counts as seen.
 */
export function useSeenOnce(ref: RefObject<Element>, { rootMargin = '0px', threshold = 0, skip = false } = {}): boolean {
  const [seen, setSeen] = useState(skip || typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    const element = ref.current;
    if (seen || !element) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          setSeen(true);
          observer.disconnect();
        }
      },
      { root: scrollAreaOf(element), rootMargin, threshold },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, seen, rootMargin, threshold]);
  return seen;
}
