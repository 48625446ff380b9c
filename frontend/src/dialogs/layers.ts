// The open dialogs and menus, newest last: only the newest answers Escape and holds Tab.
import { useEffect, useRef, type RefObject } from 'react';
import { focusWhenUsable } from './refocus';

interface Layer {
  readonly container: RefObject<HTMLElement | null> | null;
  readonly onEscape: () => void;
}

const layers: Layer[] = [];

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';
const FIELD = 'input:not([disabled]):not([type="hidden"]):not([type="checkbox"]), textarea:not([disabled]), select:not([disabled])';

/** Whether Tab stops on `element` itself. */
export function isTabStop(element: HTMLElement): boolean {
  return element.matches(FOCUSABLE) && !element.closest('[hidden], [inert]');
}

/** The elements Tab reaches inside `container`, in document order. */
export function focusableIn(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => !el.closest('[hidden], [inert]'));
}

/** Where a dialog puts the focus on opening: a marked element, its first text field, else its first control. */
function firstField(container: HTMLElement): HTMLElement | null {
  return container.querySelector<HTMLElement>('[data-autofocus]') ?? container.querySelector<HTMLElement>(FIELD) ?? focusableIn(container)[0] ?? null;
}

/**
 * Whether the key is Tab or Shift+Tab. WebKitGTK gives Shift+Tab (the keyboard's ISO_Left_Tab)
 * no key name: it arrives as "Unidentified" with the code "Tab".
 */
const isTab = (event: KeyboardEvent) => event.key === 'Tab' || event.code === 'Tab';

function onKeyDown(event: KeyboardEvent): void {
  const top = layers[layers.length - 1];
  if (!top) return;
  if (event.key === 'Escape') {
    // Escape belongs to the newest layer alone: the board or an older menu never sees it.
    event.preventDefault();
    event.stopPropagation();
    top.onEscape();
    return;
  }
  const container = top.container?.current;
  if (!isTab(event) || !container) return;
  const stops = focusableIn(container);
  if (stops.length === 0) {
    event.preventDefault();
    return;
  }
  const first = stops[0];
  const last = stops[stops.length - 1];
  const active = document.activeElement;
  const inside = active instanceof HTMLElement && container.contains(active);
  if (!inside || (event.shiftKey ? active === first : active === last)) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  }
}

function push(layer: Layer): () => void {
  if (layers.length === 0) document.addEventListener('keydown', onKeyDown, true);
  layers.push(layer);
  return () => {
    const at = layers.indexOf(layer);
    if (at >= 0) layers.splice(at, 1);
    if (layers.length === 0) document.removeEventListener('keydown', onKeyDown, true);
  };
}

/** The latest callback, read when a key arrives, so a layer is not rebuilt on every render. */
function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

export interface FocusTrapOptions {
  /** Called on Escape while this is the newest layer. */
  onEscape(): void;
  /** Where the focus goes on closing when the element that opened the dialog is gone. */
  returnFocus?: () => HTMLElement | null | undefined;
}

/**
 * While `active`: the focus moves into the first field of `container`, Tab and Shift+Tab cycle
 * inside it, Escape calls `onEscape`; on closing the focus goes back to what had it before.
 */
export function useFocusTrap(container: RefObject<HTMLElement | null>, active: boolean, options: FocusTrapOptions): void {
  const latest = useLatest(options);
  useEffect(() => {
    if (!active) return;
    const focused = document.activeElement;
    // The element that opened the dialog may already be gone (replaced by it): nothing to go back to.
    const opener = focused instanceof HTMLElement && focused !== document.body ? focused : null;
    const element = container.current;
    if (element && !element.contains(document.activeElement)) firstField(element)?.focus();
    const pop = push({ container, onEscape: () => latest.current.onEscape() });
    return () => {
      pop();
      const now = document.activeElement;
      // Only a focus left inside the closed dialog, or lost with it, is moved back.
      if (now && now !== document.body && element?.isConnected && !element.contains(now)) return;
      const target = opener?.isConnected ? opener : latest.current.returnFocus?.();
      if (target) focusWhenUsable(target);
    };
  }, [active, container, latest]);
}

/**
 * While `active`, Escape calls `onEscape` (menus and lists that do not hold the focus). When the
 * element that had the focus goes with what Escape closed (an item reached with Tab), the focus
 * goes to `returnFocus`, the button that opened it, instead of being lost to the page.
 */
export function useEscapeKey(active: boolean, onEscape: () => void, returnFocus?: RefObject<HTMLElement | null>): void {
  const latest = useLatest(onEscape);
  useEffect(() => {
    if (!active) return;
    return push({
      container: null,
      onEscape: () => {
        const focused = document.activeElement;
        latest.current();
        if (!returnFocus || !(focused instanceof HTMLElement) || focused === document.body) return;
        // The closing render lands before this runs (it was scheduled first).
        queueMicrotask(() => {
          const now = document.activeElement;
          if (!focused.isConnected && (!now || now === document.body)) returnFocus.current?.focus();
        });
      },
    });
  }, [active, latest, returnFocus]);
}
