import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { UpdateRequiredScreen } from '../update/UpdateRequiredScreen';
import { keepFocusThroughBusy } from './refocus';

/** What WebKit does and jsdom does not: a focused control that becomes disabled loses the focus. */
function dropFocusOnDisabling(): () => void {
  const observer = new MutationObserver(() => {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement && active.matches(':disabled'))) return;
    // jsdom blurs only what it counts as focusable, which a disabled button is not.
    active.setAttribute('tabindex', '-1');
    active.blur();
    active.removeAttribute('tabindex');
  });
  observer.observe(document.body, { attributes: true, attributeFilter: ['disabled'], subtree: true });
  return () => observer.disconnect();
}

/** An update that fails when `fail` is called. */
function heldUpdate() {
  const fails: (() => void)[] = [];
  const onUpdate = vi.fn(() => new Promise<void>((_, reject) => fails.push(() => reject(new Error('no update')))));
  return { onUpdate, fail: () => act(() => fails.shift()!()) };
}

describe('a control busy with its action', () => {
  let undo: (() => void)[] = [];
  beforeEach(() => {
    undo = [dropFocusOnDisabling(), keepFocusThroughBusy()];
  });
  afterEach(() => undo.forEach((stop) => stop()));

  it('takes the focus back when usable again, so Enter tries once more', async () => {
    const { onUpdate, fail } = heldUpdate();
    render(<UpdateRequiredScreen currentVersion="0.2.94" minimumVersion="0.3.0" onUpdate={onUpdate} />);
    const button = screen.getByRole('button', { name: 'Update app' });
    button.focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'Downloading update…' })).toBeDisabled();
    await waitFor(() => expect(document.activeElement).toBe(document.body));

    await fail();
    await waitFor(() => expect(document.activeElement).toBe(button));
    await userEvent.keyboard('{Enter}');
    expect(onUpdate).toHaveBeenCalledTimes(2);
  });

  it('leaves the focus where the player has put it meanwhile', async () => {
    const { onUpdate, fail } = heldUpdate();
    render(
      <>
        <UpdateRequiredScreen currentVersion="0.2.94" minimumVersion="0.3.0" onUpdate={onUpdate} />
        <input aria-label="Elsewhere" />
      </>,
    );
    screen.getByRole('button', { name: 'Update app' }).focus();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(document.activeElement).toBe(document.body));
    const elsewhere = screen.getByRole('textbox', { name: 'Elsewhere' });
    elsewhere.focus();

    await fail();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Update app' })).toBeEnabled());
    expect(document.activeElement).toBe(elsewhere);
  });
});
