import { useRef } from 'react';
import { useHandFocusOnLeave } from '../dialogs';

export interface UsernameChipProps {
  name: string;
  /** The "×" button: unlinks the name. */
  onRemove(): void;
}

export function UsernameChip({ name, onRemove }: UsernameChipProps) {
  const chip = useRef<HTMLSpanElement>(null);
  // Unlinked from the keyboard, the chip goes with the focus on its "×": the next chip's "×"
  // takes it, else the one before, else the site's username input.
  useHandFocusOnLeave(chip, (element) => {
    const neighbour = (sibling: Element | null) => sibling?.querySelector<HTMLElement>('.username-chip__remove');
    return (
      neighbour(element.nextElementSibling) ??
      neighbour(element.previousElementSibling) ??
      element.closest('section')?.querySelector<HTMLElement>('input:not([disabled])')
    );
  });
  return (
    <span className="username-chip" ref={chip}>
      {name}
      <button type="button" className="username-chip__remove" aria-label={`Remove ${name}`} onClick={onRemove}>
        ×
      </button>
    </span>
  );
}
