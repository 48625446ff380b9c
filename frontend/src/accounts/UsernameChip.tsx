import { useLayoutEffect, useRef } from 'react';

export interface UsernameChipProps {
  name: string;
  /** The "×" button: unlinks the name. */
  onRemove(): void;
}

export function UsernameChip({ name, onRemove }: UsernameChipProps) {
  const chip = useRef<HTMLSpanElement>(null);
  // A chip unlinked from the keyboard goes with the focus on its "×": before it leaves the page,
  // which would hand the focus to its body, the next chip's "×" takes it, else the one before,
  // else the site's username input.
  useLayoutEffect(() => {
    const element = chip.current;
    return () => {
      if (!element || !element.contains(document.activeElement)) return;
      const neighbour = (sibling: Element | null) => sibling?.querySelector<HTMLElement>('.username-chip__remove');
      const target =
        neighbour(element.nextElementSibling) ??
        neighbour(element.previousElementSibling) ??
        element.closest('section')?.querySelector<HTMLElement>('input:not([disabled])');
      target?.focus();
    };
  }, []);
  return (
    <span className="username-chip" ref={chip}>
      {name}
      <button type="button" className="username-chip__remove" aria-label={`Remove ${name}`} onClick={onRemove}>
        ×
      </button>
    </span>
  );
}
