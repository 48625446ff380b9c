// Where the keyboard lands on a page when the control that had the focus went away with a
// dialog, a screen or a card: instead of the page's body, from where Tab starts again at the
// navigation bar and Enter does nothing.
import { focusableIn, isTabStop } from './layers';

/** The attribute that marks a page's landing places, first in the document first. */
export const LANDING_ATTRIBUTE = 'data-landing';

/** Whether the focus is nowhere: on the page's body, or on nothing at all. */
export function focusLost(doc: Document = document): boolean {
  const active = doc.activeElement;
  return !active || active === doc.body || !active.isConnected;
}

/**
 * The control the focus lands on inside `root`: the first marked place that is itself a
 * usable control or holds one, else the first usable control of `root`.
 */
export function landingIn(root: ParentNode | null | undefined): HTMLElement | null {
  if (!root) return null;
  for (const place of root.querySelectorAll<HTMLElement>(`[${LANDING_ATTRIBUTE}]`)) {
    if (place.closest('[hidden], [inert]')) continue;
    const target = isTabStop(place) ? place : focusableIn(place)[0];
    if (target) return target;
  }
  return root instanceof HTMLElement ? (focusableIn(root)[0] ?? null) : null;
}

/** The landing place of the page shown under the navigation bar. */
export function pageLanding(doc: Document = document): HTMLElement | null {
  return landingIn(doc.querySelector('main'));
}
