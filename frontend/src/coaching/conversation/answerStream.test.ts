import { http, HttpResponse } from 'msw';
import { START_FEN } from '../../chess';
import { normaliseBoardState, useAppStore } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { apiUrl, server } from '../../test/server';
import { ANSWER_TIMEOUT_MS, ANSWER_TIMEOUT_TEXT, NO_THREAD_TEXT, retryAnswer, sendQuestion } from './answerStream';

const { bridge } = setupAppTest();
const store = () => useAppStore.getState();

const board = normaliseBoardState({ fen: START_FEN, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });

beforeEach(() => {
  // Frames run at once: these tests follow events, not frame batching.
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => callback(0));
  useAppStore.setState({ sessionId: 't1', coachingSessionId: 'c1', boardState: board });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

/** The job id of the n-th relayed answer and a sender of its events. */
function relay(n = 0) {
  const { args } = bridge().invokes.filter((call) => call.name === 'stream_analysis')[n];
  const send = (event: unknown) => bridge().fire(`sse-event-${args.jobId as string}`, { data: JSON.stringify(event) });
  return { body: JSON.parse(args.body as string) as Record<string, unknown>, send };
}

describe('sending a question', () => {
  it('posts the question about the board and streams the answer into the transcript', async () => {
    await sendQuestion('  What now?  ');
    const { body, send } = relay();
    expect(body).toEqual({ session_id: 't1', message: 'What now?', fen: START_FEN, move_tree: board.moveTree, active_node_id: 0, active_move_index: 0 });
    expect(store().messages[0]).toMatchObject({ role: 'user', content: 'What now?', positionBoard: board });
    send({ type: 'status', content: 'Analysing…' });
    expect(store()).toMatchObject({ isStreaming: true, streamingStatus: 'Analysing…' });
    send({ type: 'thinking_start' });
    expect(store().isThinkingTools).toBe(true);
    send({ type: 'chunk', content: 'Play <sequence id="s" moves="e2e4"/>' });
    send({ type: 'done', session_id: 't1', assistant_message_id: 'a1' });
    expect(store().messages[1]).toMatchObject({ id: 'a1', content: 'Play｢s｣', contextFen: START_FEN });
    expect(store().isStreaming).toBe(false);
    expect(bridge().listening()).toEqual([]);
  });

  it('shows the service detail of a failure, and "Try again" streams the same question once more', async () => {
    await sendQuestion('Why?');
    relay().send({ type: 'error', message: 'HTTP 503: {"detail":"Coach is resting"}' });
    const error = store().messages[1];
    expect(error).toMatchObject({ role: 'error', content: 'Coach is resting' });

    await retryAnswer(error.id);
    const retried = relay(1);
    expect(retried.body.message).toBe('Why?');
    expect(store().messages.map((m) => m.role)).toEqual(['user']);
    retried.send({ type: 'status', content: 'ignored on retry' });
    expect(store().streamingStatus).toBe('');
    retried.send({ type: 'chunk', content: 'Because.' });
    retried.send({ type: 'done', session_id: 't1' });
    expect(store().messages.map((m) => m.content)).toEqual(['Why?', 'Because.']);
  });

  it('does nothing on "Try again" without an earlier question', async () => {
    store().clearStream('lonely error');
    await retryAnswer(store().messages[0].id);
    expect(store().messages).toHaveLength(1);
    expect(bridge().invokes).toEqual([]);
  });

  it('reports a missing thread and keeps the question unsent', async () => {
    useAppStore.setState({ sessionId: null });
    expect(await sendQuestion('Hello?')).toBe(false);
    expect(store().messages).toEqual([expect.objectContaining({ role: 'error', content: NO_THREAD_TEXT })]);
  });

  it('shows a stream that cannot be opened as an error entry, and a relay failure the same way', async () => {
    const host = bridge();
    const listen = host.listen.bind(host);
    host.listen = () => Promise.reject(new Error('no listener'));
    await sendQuestion('One');
    expect(store().messages[1]).toMatchObject({ role: 'error', content: 'no listener' });
    host.listen = listen;
    host.answer('stream_analysis', () => {
      throw 'HTTP 401: {"detail":"Signed out"}';
    });
    await sendQuestion('Two');
    await vi.waitFor(() => expect(store().messages[3]).toMatchObject({ role: 'error', content: 'Signed out' }));
    expect(store().isStreaming).toBe(false);
  });

  it('takes in a finished answer whose extras are malformed', async () => {
    await sendQuestion('Odd?');
    const { send } = relay();
    send({ type: 'chunk', content: 'Look <sequence id="s1"/> and <boardpos id="b" ref="r">here</boardpos>' });
    send({
      type: 'done',
      session_id: 42,
      assistant_message_id: ['x'],
      position_library: { r: 'nowhere', q: null },
      sequence_registry: { s1: null, s2: 7, s3: { linesJson: '%E0%A4%A' } },
    });
    expect(store().isStreaming).toBe(false);
    expect(store().messages[1]).toMatchObject({ role: 'assistant', content: 'Look｢s1｣ and ｢b｣' });
    expect(store().sessionId).toBe('t1');
    expect(bridge().listening()).toEqual([]);
  });

  it('ends the answer even when it cannot be taken in, so the box is free again', async () => {
    const finalizeStream = store().finalizeStream;
    useAppStore.setState({
      finalizeStream: () => {
        throw new Error('Answer could not be read');
      },
    });
    try {
      await sendQuestion('Broken?');
      relay().send({ type: 'done', session_id: 't1' });
      expect(store().isStreaming).toBe(false);
      expect(store().messages.at(-1)).toMatchObject({ role: 'error', content: 'Answer could not be read' });
    } finally {
      useAppStore.setState({ finalizeStream });
    }
  });

  it('gives up an answer after two minutes without any event, and ignores what comes later', async () => {
    vi.useFakeTimers();
    await sendQuestion('Slow?');
    const { send } = relay();
    vi.advanceTimersByTime(ANSWER_TIMEOUT_MS - 1000);
    send({ type: 'chunk', content: 'Thinking' });
    vi.advanceTimersByTime(ANSWER_TIMEOUT_MS - 1000);
    expect(store().isStreaming).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(store().isStreaming).toBe(false);
    expect(store().messages.at(-1)).toMatchObject({ role: 'error', content: ANSWER_TIMEOUT_TEXT });
    expect(bridge().listening()).toEqual([]);
    send({ type: 'done', session_id: 't1' });
    expect(store().messages).toHaveLength(2);
  });

  it('drops an answer still arriving when its account signs out, and leaves the next account alone', async () => {
    useAppStore.setState({ token: 'first' });
    await sendQuestion('Mine?');
    const { send } = relay();
    send({ type: 'chunk', content: 'The first account' });
    store().setToken('second');
    useAppStore.setState({ sessionId: 't2', coachingSessionId: 'c2', boardState: board });
    send({ type: 'chunk', content: "'s private answer" });
    send({ type: 'done', session_id: 't1' });
    expect(store()).toMatchObject({ messages: [], streamingContent: '', isStreaming: false, sessionId: 't2' });
    expect(bridge().listening()).toEqual([]);
  });

  describe.each([
    ['another game is opened (Back, then a card)', async () => {
      store().clearSession();
      useAppStore.setState({ sessionId: 't2', coachingSessionId: 'c2', boardState: board });
    }],
    ['the same game is opened again', async () => {
      store().clearSession();
      useAppStore.setState({ sessionId: 't1', coachingSessionId: 'c1', boardState: board });
    }],
    ['the active thread is deleted', async () => {
      server.use(
        http.delete(apiUrl('/chat/sessions/t1'), () => new HttpResponse(null, { status: 204 })),
        http.post(apiUrl('/coaching-sessions/c1/conversations'), () => HttpResponse.json({ conversation_id: 't2' })),
        http.get(apiUrl('/coaching-sessions/c1'), () => HttpResponse.json({ id: 'c1', conversation_threads: [{ id: 't2' }] })),
      );
      useAppStore.setState({ conversationThreads: [{ id: 't1', context_fen: null, created_at: '', updated_at: '', messages: [] }] });
      await store().deleteConversationThread('t1', 'c1');
    }],
  ])('when %s while the answer streams', (_, leave) => {
    it("drops the rest of that answer: the transcript and thread shown are the new conversation's", async () => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
      await sendQuestion('Who is better?');
      const { send } = relay();
      send({ type: 'chunk', content: 'White, because' });
      await leave();
      const { sessionId } = store();
      send({ type: 'chunk', content: ' of the bishop pair.' });
      send({ type: 'done', session_id: 't1', assistant_message_id: 'a1' });
      vi.advanceTimersByTime(ANSWER_TIMEOUT_MS);
      expect(store()).toMatchObject({ messages: [], streamingContent: '', isStreaming: false, sessionId });
      expect(bridge().listening()).toEqual([]);
    });

    it('leaves the next question asked there alone', async () => {
      await sendQuestion('Who is better?');
      const first = relay();
      await leave();
      await sendQuestion('And now?');
      const second = relay(1);
      first.send({ type: 'chunk', content: 'Old text' });
      first.send({ type: 'done', session_id: 't1' });
      second.send({ type: 'chunk', content: 'New text' });
      second.send({ type: 'done', session_id: store().sessionId });
      expect(store().messages.map((m) => m.content)).toEqual(['And now?', 'New text']);
    });
  });
});
