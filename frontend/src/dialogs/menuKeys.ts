import type { KeyboardEvent } from 'react';

const ITEM = '[role="menuitem"]:not([disabled])';

/** A menu's items, in order. */
export const menuItems = (menu: HTMLElement): HTMLElement[] => [...menu.querySelectorAll<HTMLElement>(ITEM)];

/**
 * Down and Up on a menu move the focus to its next and previous item, round from the last to the
 * first; Home and End to its first and last. Other keys are left alone.
 */
export function moveThroughMenu(event: KeyboardEvent<HTMLElement>): void {
  const items = menuItems(event.currentTarget);
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  const last = items.length - 1;
  const targets: Record<string, number> = { ArrowDown: at < 0 || at === last ? 0 : at + 1, ArrowUp: at <= 0 ? last : at - 1, Home: 0, End: last };
  const next = targets[event.key];
  if (next === undefined) return;
  event.preventDefault();
  items[next].focus();
}
