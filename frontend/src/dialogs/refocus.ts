/**
 * Focuses `target`, or, while it is disabled (its action still running), as soon as it is
 * enabled again, unless the focus has gone somewhere else by then or `giveUpMs` has passed.
 */
export function focusWhenUsable(target: HTMLElement, giveUpMs = 10_000): void {
  if (!target.matches(':disabled')) {
    target.focus();
    return;
  }
  const observer = new MutationObserver(() => {
    if (!target.isConnected) observer.disconnect();
    else if (!target.matches(':disabled')) {
      observer.disconnect();
      const now = document.activeElement;
      if (!now || now === document.body) target.focus();
    }
  });
  observer.observe(target, { attributes: true, attributeFilter: ['disabled'] });
  setTimeout(() => observer.disconnect(), giveUpMs);
}

/** Long enough for a sign-in, a site's answer or a save; a control usable only much later is left alone. */
const BUSY_WAIT_MS = 60_000;

/**
 * A control disabled while its action runs ("Sign in", "Link", "Save", a switch being saved,
 * "Update app") loses the focus in WebKit, which hands it to the page's body: the next Enter
 * or Space then does nothing and Tab starts again from the top. Such a control takes the focus
 * back once it is usable again, as long as the focus has not gone anywhere else meanwhile.
 */
export function keepFocusThroughBusy(doc: Document = document): () => void {
  const onFocusOut = (event: FocusEvent) => {
    const target = event.target;
    if (event.relatedTarget === null && target instanceof HTMLElement && target.matches(':disabled')) focusWhenUsable(target, BUSY_WAIT_MS);
  };
  doc.addEventListener('focusout', onFocusOut, true);
  return () => doc.removeEventListener('focusout', onFocusOut, true);
}
