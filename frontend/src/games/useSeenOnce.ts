import { useEffect, useState, type RefObject } from 'react';

/**
 * True once the element has come into view (within `rootMargin`, `threshold` of it visible);
 * stays true. Without an IntersectionObserver every element counts as seen.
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
      { rootMargin, threshold },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, seen, rootMargin, threshold]);
  return seen;
}
