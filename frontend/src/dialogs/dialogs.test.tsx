import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import { useState, type ReactElement } from 'react';
import { LinkAccountDialog } from '../accounts/LinkAccountDialog';
import type { UserAccounts } from '../api/wire';
import { ThreadSelector } from '../coaching/sessions/ThreadSelector';
import { MessageBubble } from '../coaching/conversation/MessageBubble';
import { FollowupMenu } from '../coaching/enrichments/FollowupMenu';
import { FileActions } from '../clipboard/FileActions';
import { AddGameDialog } from '../games/AddGameDialog';
import { OnboardingWizard } from '../onboarding/OnboardingWizard';
import { MemoryRouter } from '../shell/router';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';

setupAppTest();

const RECORD: UserAccounts = { email: 'a@example.com', has_password: true, has_google: false, show_onboarding_wizard: true };

/** A button that opens the dialog and takes the focus back when it closes. */
function Opener({ dialog }: { dialog: (open: boolean, close: () => void) => ReactElement }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Opener
      </button>
      {dialog(open, () => setOpen(false))}
    </>
  );
}

const DIALOGS: [string, (open: boolean, close: () => void) => ReactElement, string][] = [
  ['Add Game', (open, close) => <AddGameDialog open={open} onClose={close} onImported={() => undefined} />, 'https://lichess.org/aBcD1234'],
  ['Link a chess account', (open, close) => <LinkAccountDialog open={open} onClose={close} onLinked={() => undefined} />, 'lichess username'],
];

describe('dialogs', () => {
  beforeEach(() => useAppStore.setState({ token: 't', userAccounts: RECORD }));

  it.each(DIALOGS)('%s: focus in its first field, Tab kept inside, Escape closes, focus back on the opener', async (name, dialog, firstField) => {
    render(<Opener dialog={dialog} />);
    const opener = screen.getByRole('button', { name: 'Opener' });
    await userEvent.click(opener);
    const panel = screen.getByRole('dialog', { name });
    expect(panel).toHaveAttribute('aria-modal', 'true');
    expect(document.activeElement).toBe(screen.getByPlaceholderText(firstField));

    // Round the dialog both ways: the focus never leaves it.
    const stops = [...panel.querySelectorAll<HTMLElement>('button:not([disabled]), input, textarea')];
    for (let i = 0; i < stops.length + 1; i++) {
      await userEvent.tab();
      expect(panel.contains(document.activeElement)).toBe(true);
    }
    for (let i = 0; i < stops.length + 1; i++) {
      await userEvent.tab({ shift: true });
      expect(panel.contains(document.activeElement)).toBe(true);
    }

    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  }, 30_000);

  it.each([
    ['Tab on the last stop', { key: 'Tab', code: 'Tab', shiftKey: false }, 'last', 'first'],
    ['Shift+Tab on the first stop', { key: 'Tab', code: 'Tab', shiftKey: true }, 'first', 'last'],
    // WebKitGTK names no key for Shift+Tab (ISO_Left_Tab): only its code says Tab.
    ['Shift+Tab as WebKitGTK sends it', { key: 'Unidentified', code: 'Tab', shiftKey: true }, 'first', 'last'],
  ] as const)('onboarding: %s wraps round inside the wizard', (_, keys, from, to) => {
    useAppStore.setState({ userAccounts: { ...RECORD, lichess_usernames: ['Alice'] } });
    render(
      <MemoryRouter>
        <button type="button">Behind</button>
        <OnboardingWizard />
      </MemoryRouter>,
    );
    const panel = screen.getByRole('dialog', { name: 'Get Started' });
    const stops = [...panel.querySelectorAll<HTMLElement>('button:not([disabled]), input')];
    const at = (end: 'first' | 'last') => (end === 'first' ? stops[0] : stops[stops.length - 1]);
    at(from).focus();
    const moved = !fireEvent.keyDown(at(from), keys);
    expect(moved).toBe(true);
    expect(document.activeElement).toBe(at(to));
  });

  it('onboarding: Escape is "Skip setup"', async () => {
    const updates: unknown[] = [];
    server.use(
      http.put(apiUrl('/auth/me'), async ({ request }) => {
        updates.push(await request.json());
        return HttpResponse.json({ ...RECORD, show_onboarding_wizard: false });
      }),
    );
    render(
      <MemoryRouter>
        <OnboardingWizard />
      </MemoryRouter>,
    );
    const panel = screen.getByRole('dialog', { name: 'Get Started' });
    expect(panel.contains(document.activeElement)).toBe(true);
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(updates).toEqual([{ show_onboarding_wizard: false }]));
  });

  it('feedback note: focus in the note, Escape dismisses it as "Dismiss" does, focus back on the thumb', async () => {
    const sent: unknown[] = [];
    server.use(
      http.post(apiUrl('/chat/messages/m1/feedback'), async ({ request }) => {
        sent.push(await request.json());
        return new HttpResponse(null, { status: 200 });
      }),
    );
    useAppStore.setState({ messages: [{ id: 'm1', role: 'assistant', content: 'Answer', enrichments: [], created_at: '', feedback: null }] });
    render(<MessageBubble message={useAppStore.getState().messages[0]} />);
    const thumb = screen.getByTitle('Not helpful');
    await userEvent.click(thumb);
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Optional…'));
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByText('What went wrong?')).toBeNull();
    await waitFor(() => expect(sent).toEqual([{ rating: 'down' }]));
    // The thumb is disabled while the rating is sent, and takes the focus once it is usable again.
    await waitFor(() => expect(document.activeElement).toBe(thumb));
  });

  it('thread delete confirmation: Escape cancels it and gives the focus to the bin, a second Escape closes the list', async () => {
    const threads = [{ id: 't1', context_fen: null, created_at: '2026-01-01T00:00:00Z', updated_at: new Date().toISOString(), messages: [] }];
    server.use(http.get(apiUrl('/coaching-sessions/cs1'), () => HttpResponse.json({ id: 'cs1', conversation_threads: threads })));
    useAppStore.setState({ coachingSessionId: 'cs1', sessionId: 't1', conversationThreads: threads });
    render(<ThreadSelector />);
    await userEvent.click(screen.getByTitle('View conversation threads'));
    await userEvent.click(await screen.findByTitle('Delete thread'));
    const confirmation = screen.getByRole('dialog', { name: 'Delete this thread?' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Del' }));
    await userEvent.tab();
    await userEvent.tab();
    expect(confirmation.contains(document.activeElement)).toBe(true);

    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByTitle('Delete thread'));
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByTitle('Delete thread')).toBeNull();
  });

  const THREADS = [{ id: 't1', context_fen: null, created_at: '2026-01-01T00:00:00Z', updated_at: new Date().toISOString(), messages: [] }];
  it.each([
    ['the follow-up menu', () => <FollowupMenu followup={{ type: 'followup', id: 'f', questions: ['Why?'], fen: undefined } as never} />, 'Suggested follow-up questions', 'Why?'],
    ['the thread list', () => <ThreadSelector />, 'View conversation threads', '#1'],
    ['the Copy menu', () => <FileActions />, 'Copy ▾', /^Copy FEN/],
  ])('%s: Escape on an item reached with Tab gives the focus back to the button that opened it', async (_, menu, opener, item) => {
    server.use(http.get(apiUrl('/coaching-sessions/cs1'), () => HttpResponse.json({ id: 'cs1', conversation_threads: THREADS })));
    useAppStore.setState({ coachingSessionId: 'cs1', sessionId: null, conversationThreads: THREADS });
    render(menu());
    const button = screen.getByRole('button', { name: (name, element) => name === opener || element.getAttribute('title') === opener });
    await userEvent.click(button);
    const target = await screen.findByText(item);
    const onItem = () => document.activeElement!.contains(target) || target.contains(document.activeElement);
    for (let stops = 0; !onItem() && stops < 5; stops++) await userEvent.tab();
    expect(onItem()).toBe(true);
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByText(item)).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(button));
  });

  it('the follow-up menu closes on Escape', async () => {
    render(<FollowupMenu followup={{ type: 'followup', id: 'f', questions: ['Why?'], fen: undefined } as never} />);
    await userEvent.click(screen.getByTitle('Suggested follow-up questions'));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    act(() => void fireEvent.keyDown(document.body, { key: 'Escape' }));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
