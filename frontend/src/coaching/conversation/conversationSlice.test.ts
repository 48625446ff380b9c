import { START_FEN } from '../../chess';
import { ACTIVE_THREAD_KEY, normaliseBoardState, useAppStore, type BoardState, type ChatMessage } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { STREAM_SLICE_CHARS } from './conversationSlice';
import { fenAfter, shape } from '../../test/trees';

setupAppTest();

const store = () => useAppStore.getState();
const encode = (value: unknown) => encodeURIComponent(JSON.stringify(value));

/** Animation frames that run only when the test says so. */
function fakeFrames() {
  const callbacks: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => callbacks.push(callback));
  return {
    pending: () => callbacks.length,
    run: () => callbacks.splice(0).forEach((callback) => callback(0)),
  };
}

afterEach(() => vi.unstubAllGlobals());

describe('streamed text', () => {
  it('lands in the store once per frame however many chunks arrived', () => {
    const frames = fakeFrames();
    const updates: string[] = [];
    const stop = useAppStore.subscribe((s, prev) => s.streamingContent !== prev.streamingContent && updates.push(s.streamingContent));
    store().startStream(START_FEN);
    store().setStreamStatus('Looking at the position…');
    store().setThinkingTools(true);
    for (const chunk of ['The ', 'knight ', 'jumps.']) store().appendStreamChunk(chunk);
    expect(frames.pending()).toBe(1);
    expect(store().streamingContent).toBe('');
    frames.run();
    store().appendStreamChunk(' Then');
    frames.run();
    stop();
    expect(updates).toEqual(['The knight jumps.', 'The knight jumps. Then']);
    expect(store()).toMatchObject({ streamingStatus: '', isStreaming: true, isThinkingTools: false });
  });

  it('draws text that piled up over several frames, a bounded slice each, whole surrogate pairs only', () => {
    const frames = fakeFrames();
    const updates: string[] = [];
    const stop = useAppStore.subscribe((s, prev) => s.streamingContent !== prev.streamingContent && updates.push(s.streamingContent));
    store().startStream(START_FEN);
    // A horse emoji straddles the first slice's end.
    const text = 'a'.repeat(STREAM_SLICE_CHARS - 1) + '\u{1F40E}' + 'b'.repeat(STREAM_SLICE_CHARS + 10);
    store().appendStreamChunk(text);
    while (frames.pending() > 0) frames.run();
    stop();
    expect(updates.at(-1)).toBe(text);
    expect(updates.length).toBe(3);
    updates.reduce((before, now) => {
      expect(now.length - before.length).toBeLessThanOrEqual(STREAM_SLICE_CHARS + 1);
      expect(now).not.toMatch(/[\uD800-\uDBFF]$/);
      return now;
    }, '');
  });

  it('ignores a status once text has arrived', () => {
    const frames = fakeFrames();
    store().startStream();
    store().appendStreamChunk('Text');
    frames.run();
    store().setStreamStatus('late status');
    expect(store().streamingStatus).toBe('');
  });

  it('includes buffered text in a finished answer, and the pending frame then applies nothing', () => {
    const frames = fakeFrames();
    store().startStream(START_FEN);
    store().appendStreamChunk('Play **e4**');
    store().finalizeStream('t9', 'm1');
    frames.run();
    expect(store().messages).toEqual([
      expect.objectContaining({ id: 'm1', role: 'assistant', content: 'Play **e4**', contextFen: START_FEN, feedback: null }),
    ]);
    expect(store()).toMatchObject({ streamingContent: '', isStreaming: false, sessionId: 't9', readiness: 'full_done' });
    expect(localStorage.getItem(ACTIVE_THREAD_KEY)).toBe('t9');
  });

  it.each([
    ['clearStream', () => store().clearStream()],
    ['startStream', () => store().startStream('x')],
  ])('%s drops text still waiting for its frame', (_, reset) => {
    const frames = fakeFrames();
    store().startStream();
    store().appendStreamChunk('stale');
    reset();
    frames.run();
    expect(store().streamingContent).toBe('');
  });

  it('adds no entry for an empty answer, and an error entry for a failure', () => {
    store().startStream();
    store().finalizeStream('t1');
    expect(store().messages).toEqual([]);
    store().startStream();
    store().clearStream('boom');
    expect(store().messages).toEqual([expect.objectContaining({ role: 'error', content: 'boom' })]);
    expect(store()).toMatchObject({ isStreaming: false, streamingFen: '' });
  });
});

describe('grafting answers onto the board', () => {
  const gameBoard = (pgn: string): BoardState =>
    normaliseBoardState({ fen: START_FEN, pgn, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });

  it('grafts registry lines at their position, stops at an illegal move, and anchors the answer', () => {
    const fen = fenAfter('e4', 'e5');
    useAppStore.setState({ boardState: gameBoard('1. e4 e5 2. Nf3') });
    store().startStream(fen);
    store().appendStreamChunk('Try <sequence id="s1"/>');
    const registry = {
      s1: { linesJson: encode([{ moves_uci: ['b1c3', 'g8f6', 'e1e8', 'f1c4'] }]), startFen: fen, startNodeId: null, startMoveIndex: null },
      bad: { linesJson: '%%%', startFen: fen },
    };
    store().finalizeStream('t1', 'm1', undefined, registry);
    expect(shape(store().boardState!.moveTree)).toEqual([
      [0, -1, 0, 'e4 e5 Nf3'],
      [1, 0, 2, 'Nc3 Nf6'],
    ]);
    expect(store().messages[0].enrichments).toEqual([
      expect.objectContaining({ id: 's1', startNodeId: 0, startMoveIndex: 1, startFen: fen }),
    ]);
  });

  it('uses the parsed tags without a registry, and leaves detached and unmatched sequences alone', () => {
    useAppStore.setState({ boardState: gameBoard('1. d4') });
    store().expandMoveTreeWithSequences([
      {
        contextFen: START_FEN,
        enrichments: [
          { type: 'sequence', id: 'a', startFen: '', lines: [{ lineType: 'x', movesUci: ['e2e4'], label: '', isDefault: true }] },
          { type: 'sequence', id: 'd', startFen: START_FEN, detached: true, lines: [{ lineType: 'x', movesUci: ['c2c4'], label: '', isDefault: true }] },
          { type: 'sequence', id: 'far', startFen: fenAfter('h4'), lines: [{ lineType: 'x', movesUci: ['a7a6'], label: '', isDefault: true }] },
        ],
      },
    ]);
    expect(shape(store().boardState!.moveTree)).toEqual([
      [0, -1, 0, 'd4'],
      [1, 0, 0, 'e4'],
    ]);
  });

  it('anchors sequences of every message, and resolves position chips from the library', () => {
    const answer: ChatMessage = {
      id: 'm',
      role: 'assistant',
      content: '｢s｣ ｢b｣ ｢c｣',
      created_at: '',
      enrichments: [
        { type: 'sequence', id: 's', startFen: fenAfter('e4'), lines: [] },
        { type: 'boardpos', id: 'b', ref: 'r1', displayText: 'after e4' },
        { type: 'boardpos', id: 'c', ref: 'unknown', displayText: 'elsewhere' },
      ],
    };
    useAppStore.setState({ boardState: gameBoard('1. e4'), messages: [answer] });
    store().expandMoveTreeWithSequences([{ contextFen: '', enrichments: answer.enrichments! }]);
    store()._resolveBoardPosEnrichments({ r1: { node_id: 0, move_index: 0 }, unknown: { node_id: 0 } });
    expect(store().messages[0].enrichments).toEqual([
      expect.objectContaining({ id: 's', startNodeId: 0, startMoveIndex: 0 }),
      expect.objectContaining({ id: 'b', nodeId: 0, moveIndex: 0 }),
      { type: 'boardpos', id: 'c', ref: 'unknown', displayText: 'elsewhere' },
    ]);
  });
});

describe('transcript operations', () => {
  it('adds, rates and removes messages without touching the others', () => {
    const user: ChatMessage = { id: 'u', role: 'user', content: 'q', created_at: '' };
    const answer: ChatMessage = { id: 'a', role: 'assistant', content: 'x', created_at: '', feedback: null };
    store().addMessage(user);
    store().addMessage(answer);
    store().setMessageFeedback('a', 'down');
    expect(store().messages[0]).toBe(user);
    expect(store().messages[1].feedback).toBe('down');
    store().removeMessage('u');
    expect(store().messages.map((m) => m.id)).toEqual(['a']);
    store().bumpScrollToBottom();
    expect(store().scrollToBottomSignal).toBe(1);
  });
});
