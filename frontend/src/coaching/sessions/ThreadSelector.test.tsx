import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import type { ConversationThread } from '../../api/wire';
import { useAppStore } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { apiUrl, server } from '../../test/server';
import { ThreadSelector } from './ThreadSelector';

setupAppTest();

const thread = (id: string, question?: string): ConversationThread => ({
  id,
  context_fen: null,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: new Date(Date.now() - 5 * 60_000).toISOString(),
  messages: question ? [{ role: 'user', content: question }] : [],
});
const THREADS = [thread('t1', 'Why e4?'), thread('t2')];

function open(threads = THREADS, extra = {}) {
  server.use(
    http.get(apiUrl('/coaching-sessions/cs1'), () => HttpResponse.json({ id: 'cs1', conversation_threads: threads })),
    http.get(apiUrl('/chat/sessions/:id/messages'), () => HttpResponse.json([])),
  );
  useAppStore.setState({ coachingSessionId: 'cs1', sessionId: 't1', conversationThreads: threads, ...extra });
  render(
    <div>
      <ThreadSelector />
      <p>outside</p>
    </div>,
  );
}

const openList = () => userEvent.click(screen.getByTitle('View conversation threads'));
const rows = () => screen.getAllByRole('button').filter((el) => el.classList.contains('thread-row'));

it('is not shown without a session', () => {
  render(<ThreadSelector />);
  expect(screen.queryByTitle('View conversation threads')).not.toBeInTheDocument();
});

it('captions the active thread and lists the threads with number, badge, age and title', async () => {
  open();
  expect(screen.getByText('Thread 1 of 2')).toBeInTheDocument();
  await openList();
  expect(screen.getByTitle('View conversation threads')).toHaveTextContent('Threads ▲');
  await waitFor(() => expect(rows()).toHaveLength(2));
  const [first, second] = rows();
  expect(within(first).getByText('#1')).toBeInTheDocument();
  expect(within(first).getByText('active')).toBeInTheDocument();
  expect(within(first).getByText('5m ago')).toBeInTheDocument();
  expect(within(first).getByText('Why e4?')).toBeInTheDocument();
  expect(within(second).queryByText('active')).not.toBeInTheDocument();
  expect(within(second).getByText('New conversation')).toBeInTheDocument();
});

it('captions a thread by its first question at once, before the thread list is ever loaded', () => {
  open([], { sessionId: 'new' });
  const caption = () => document.querySelector('.thread-selector__caption')!.textContent;
  expect(caption()).toBe('New conversation');
  act(() =>
    useAppStore.getState().addMessage({ id: 'q1', role: 'user', content: 'What is the idea behind Nb3?', created_at: '2026-01-01T00:00:00Z' }),
  );
  expect(caption()).toBe('What is the idea behind Nb3?');
  act(() => useAppStore.setState({ conversationThreads: [thread('old'), thread('new', 'What is the idea behind Nb3?')] }));
  expect(caption()).toBe('What is the idea behind Nb3?Thread 2 of 2');
});

it.each([
  [[], 'No threads yet'],
  [THREADS, 'Loading…'],
])('the drop-down shows its state: %#', async (threads, text) => {
  open(threads, { isLoadingThreads: false });
  if (text === 'Loading…') server.use(http.get(apiUrl('/coaching-sessions/cs1'), () => new Promise(() => undefined)));
  await openList();
  expect(await screen.findByText(text)).toBeInTheDocument();
});

it('switches on a click on another row and closes; the active row does nothing', async () => {
  open();
  await openList();
  await waitFor(() => expect(rows()).toHaveLength(2));
  await userEvent.click(rows()[0]);
  expect(rows()).toHaveLength(2);
  await userEvent.click(rows()[1]);
  await waitFor(() => expect(useAppStore.getState().sessionId).toBe('t2'));
  expect(screen.queryByText('#1')).not.toBeInTheDocument();
  expect(screen.getByText('Thread 2 of 2')).toBeInTheDocument();
});

it('does not switch while an answer streams, and "+ New" is disabled then', async () => {
  open(THREADS, { isStreaming: true });
  expect(screen.getByTitle('Start a new conversation thread')).toBeDisabled();
  await openList();
  await waitFor(() => expect(rows()).toHaveLength(2));
  await userEvent.click(rows()[1]);
  expect(useAppStore.getState().sessionId).toBe('t1');
});

it('asks before deleting; "✕" cancels, "Del" deletes, a press outside closes', async () => {
  let deleted = 0;
  open();
  server.use(
    http.delete(apiUrl('/chat/sessions/t2'), () => {
      deleted += 1;
      return new HttpResponse(null, { status: 204 });
    }),
  );
  await openList();
  await waitFor(() => expect(rows()).toHaveLength(2));

  await userEvent.click(within(rows()[1]).getByTitle('Delete thread'));
  expect(useAppStore.getState().sessionId).toBe('t1'); // the mark does not select the row
  await userEvent.click(within(rows()[1]).getByText('✕'));
  expect(within(rows()[1]).getByTitle('Delete thread')).toBeInTheDocument();

  await userEvent.click(within(rows()[1]).getByTitle('Delete thread'));
  await userEvent.click(rows()[1]); // a row asking for confirmation ignores clicks
  expect(useAppStore.getState().sessionId).toBe('t1');
  await userEvent.click(within(rows()[1]).getByText('Del'));
  await waitFor(() => expect(rows()).toHaveLength(1));
  expect(deleted).toBe(1);
  expect(within(rows()[0]).getByTitle('Delete thread')).toBeInTheDocument();

  await userEvent.click(within(rows()[0]).getByTitle('Delete thread'));
  await userEvent.click(screen.getByText('outside'));
  expect(screen.queryByText('Del')).not.toBeInTheDocument();
  expect(screen.getByTitle('View conversation threads')).toHaveTextContent('Threads ▾');
});

it('a failed deletion closes the confirmation and keeps the thread', async () => {
  open();
  server.use(http.delete(apiUrl('/chat/sessions/t2'), () => HttpResponse.json({ detail: 'no' }, { status: 500 })));
  await openList();
  await waitFor(() => expect(rows()).toHaveLength(2));
  await userEvent.click(within(rows()[1]).getByTitle('Delete thread'));
  await userEvent.click(within(rows()[1]).getByText('Del'));
  await waitFor(() => expect(within(rows()[1]).getByTitle('Delete thread')).toBeInTheDocument());
  expect(rows()).toHaveLength(2);
});

it('keeps the focus on the keyboard: a row chosen with Enter, or a thread deleted with "Del", leaves it on "Threads"', async () => {
  open();
  server.use(http.delete(apiUrl('/chat/sessions/t2'), () => new HttpResponse(null, { status: 204 })));
  const listButton = screen.getByTitle('View conversation threads');
  const tabTo = async (target: () => HTMLElement) => {
    for (let stops = 0; document.activeElement !== target() && stops < 8; stops++) await userEvent.tab();
    expect(document.activeElement).toBe(target());
  };

  // Deleting the other thread: the bin, then "Del", both on the keyboard.
  await openList();
  await waitFor(() => expect(rows()).toHaveLength(2));
  await tabTo(() => within(rows()[1]).getByTitle('Delete thread'));
  await userEvent.keyboard('{Enter}');
  expect(document.activeElement).toBe(screen.getByText('Del'));
  await userEvent.keyboard('{Enter}');
  await waitFor(() => expect(rows()).toHaveLength(1));
  await waitFor(() => expect(document.activeElement).toBe(listButton));

  // Choosing a thread: the list closes and "Threads" has the focus.
  useAppStore.setState({ sessionId: 'gone' });
  await tabTo(() => rows()[0]);
  await userEvent.keyboard('{Enter}');
  await waitFor(() => expect(useAppStore.getState().sessionId).toBe('t1'));
  expect(screen.queryByText('#1')).not.toBeInTheDocument();
  expect(document.activeElement).toBe(listButton);
});
