// Where a key press or a paste belongs: to a text field or an open dialog, or to the page's own
// shortcuts. The board's keys and the clipboard's shortcuts ask the same questions here.

const NOT_TEXT = ['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file'];

/** Whether `element` takes typed or pasted text. */
export function isTextField(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable) return true;
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  return element instanceof HTMLInputElement && !NOT_TEXT.includes(element.type);
}

/** Whether a modal dialog is open: keys and pastes then belong to it. */
export const dialogOpen = () => document.querySelector('[role="dialog"][aria-modal="true"]') !== null;

/**
 * Whether keys pressed with the focus on `element` belong to it rather than to the page's
 * shortcuts: inside a dialog or a menu (whose items take the arrow keys), in a text field, or on
 * any other input (a radio group and a slider take the arrow keys, a checkbox takes Space).
 */
export function keysBelongTo(element: Element | null): boolean {
  if (!element) return false;
  if (element.closest('[role="dialog"], [aria-modal="true"], [role="menu"]')) return true;
  return isTextField(element) || element instanceof HTMLInputElement;
}
