import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import { FEEDBACK_NOTE_MAX_LENGTH } from '../../api/wire';
import { START_FEN } from '../../chess';
import { normaliseBoardState, useAppStore, type ChatMessage } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { apiUrl, server } from '../../test/server';
import { ChatInput } from './ChatInput';
import { MessageBubble } from './MessageBubble';
import { MessageList } from './MessageList';

const { bridge } = setupAppTest();
const store = () => useAppStore.getState();
const board = normaliseBoardState({ fen: START_FEN, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });
const sentQuestions = () => bridge().invokes.filter((c) => c.name === 'stream_analysis').map((c) => JSON.parse(c.args.body as string).message);

beforeEach(() => {
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => callback(0));
  useAppStore.setState({ coachingSessionId: 'c1', sessionId: 't1', boardState: board, readiness: 'full_done' });
});
afterEach(() => vi.unstubAllGlobals());

const box = () => screen.getByRole('textbox');
const ask = (text: string) => {
  fireEvent.change(box(), { target: { value: text } });
  fireEvent.keyDown(box(), { key: 'Enter' });
};

describe('ChatInput', () => {
  it('sends on Enter and empties the box; refuses while an answer streams', async () => {
    render(<ChatInput />);
    expect(box()).toHaveAttribute('placeholder', 'Ask a question...');
    await act(async () => ask('  What now?  '));
    expect(sentQuestions()).toEqual(['What now?']);
    expect(box()).toHaveValue('');
    expect(box()).toBeDisabled();
  });

  it('queues one question while analysis runs and sends it when the analysis is done', async () => {
    useAppStore.setState({ readiness: 'running' });
    render(<ChatInput />);
    expect(box()).toHaveAttribute('placeholder', 'Analyzing position, one moment…');
    ask('A question that is quite a bit longer than forty characters');
    expect(screen.getByText('Queued ·')).toBeInTheDocument();
    expect(screen.getByText('A question that is quite a bit longer th…')).toBeInTheDocument();
    expect(box()).toHaveAttribute('placeholder', 'Message queued…');
    expect(box()).toBeDisabled();
    expect(sentQuestions()).toEqual([]);
    await act(async () => useAppStore.setState({ readiness: 'quick_done' }));
    expect(sentQuestions()).toEqual(['A question that is quite a bit longer than forty characters']);
    expect(screen.queryByText('Queued ·')).toBeNull();
  });

  it('sends a queued question once the analysis keeps failing, so the question gets its own answer or error', async () => {
    useAppStore.setState({ readiness: 'running' });
    render(<ChatInput />);
    ask('Still there?');
    expect(sentQuestions()).toEqual([]);
    await act(async () => useAppStore.setState({ readiness: 'pending', analysisFailing: true }));
    expect(sentQuestions()).toEqual(['Still there?']);
    expect(box()).toHaveAttribute('placeholder', 'Ask a question...');
  });

  it('waits for a running game analysis too, and a cancelled question returns to the box', () => {
    useAppStore.setState({ gameAnalysisReadiness: 'running' });
    render(<ChatInput />);
    expect(box()).toHaveAttribute('placeholder', 'Analyzing game, one moment…');
    ask('Later');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel queued message' }));
    expect(box()).toHaveValue('Later');
    act(() => useAppStore.setState({ gameAnalysisReadiness: 'done' }));
    expect(sentQuestions()).toEqual([]);
  });

  it('keeps the question in the box when there is no thread to send it to', async () => {
    useAppStore.setState({ sessionId: null });
    render(<ChatInput />);
    await act(async () => ask('Hello?'));
    expect(box()).toHaveValue('Hello?');
    expect(store().messages).toEqual([expect.objectContaining({ role: 'error', content: 'Could not start conversation — is the backend running?' })]);
  });

  it('takes text handed to it and shows the position preview while focused', () => {
    const onPreview = vi.fn();
    render(<ChatInput onPositionPreviewClick={onPreview} />);
    act(() => store().populateInputWithQuestion('Why Nf3?'));
    expect(box()).toHaveValue('Why Nf3?');
    expect(store().pendingInputText).toBeNull();
    fireEvent.focus(box());
    expect(screen.getByText('Current position')).toBeInTheDocument();
    expect(screen.getByText(/White to move/)).toBeInTheDocument();
    fireEvent.click(screen.getByText('Current position'));
    expect(onPreview).toHaveBeenCalled();
  });

  it('keeps the position preview after a question is sent while the box keeps the focus', async () => {
    render(<ChatInput />);
    fireEvent.focus(box());
    await act(async () => ask('What now?'));
    expect(sentQuestions()).toEqual(['What now?']);
    expect(screen.getByText('Current position')).toBeInTheDocument();
    fireEvent.blur(box());
    expect(screen.queryByText('Current position')).not.toBeInTheDocument();
  });
});

describe('FeedbackButtons', () => {
  const answer: ChatMessage = { id: 'm1', role: 'assistant', content: 'Answer', enrichments: [], created_at: '', feedback: null };
  const calls: { method: string; body: unknown }[] = [];
  const feedbackHandlers = (status = 200) => [
    http.post(apiUrl('/chat/messages/m1/feedback'), async ({ request }) => {
      calls.push({ method: 'POST', body: await request.json() });
      return new HttpResponse(null, { status });
    }),
    http.delete(apiUrl('/chat/messages/m1/feedback'), () => {
      calls.push({ method: 'DELETE', body: null });
      return new HttpResponse(null, { status });
    }),
  ];
  const Bubble = () => <MessageBubble message={useAppStore((s) => s.messages[0])} />;
  const rating = () => store().messages[0].feedback;

  beforeEach(() => {
    calls.length = 0;
    useAppStore.setState({ messages: [answer] });
  });

  it('rates up, and "Helpful" again clears the rating with a DELETE', async () => {
    server.use(...feedbackHandlers());
    render(<Bubble />);
    fireEvent.click(screen.getByTitle('Helpful'));
    expect(rating()).toBe('up');
    await vi.waitFor(() => expect(screen.getByTitle('Helpful')).toBeEnabled());
    fireEvent.click(screen.getByTitle('Helpful'));
    await vi.waitFor(() => expect(calls).toEqual([{ method: 'POST', body: { rating: 'up' } }, { method: 'DELETE', body: null }]));
    expect(rating()).toBeNull();
  });

  it.each([
    ['Send with a note', (note: string) => note, { rating: 'down', note: 'Wrong move' }],
    ['Send with a blank note', () => '   ', { rating: 'down' }],
    ['Dismiss', () => null, { rating: 'down' }],
    ['a press outside the card', () => 'outside', { rating: 'down' }],
  ])('"Not helpful" then %s', async (_, pick, body) => {
    server.use(...feedbackHandlers());
    render(
      <>
        <Bubble />
        <p>elsewhere</p>
      </>,
    );
    fireEvent.click(screen.getByTitle('Not helpful'));
    expect(screen.getByText('What went wrong?')).toBeInTheDocument();
    const choice = pick('Wrong move');
    if (choice === 'outside') fireEvent.mouseDown(screen.getByText('elsewhere'));
    else if (choice === null) fireEvent.click(screen.getByText('Dismiss'));
    else {
      fireEvent.change(screen.getByPlaceholderText('Optional…'), { target: { value: choice } });
      fireEvent.click(screen.getByText('Send'));
    }
    expect(screen.queryByText('What went wrong?')).toBeNull();
    await vi.waitFor(() => expect(calls).toEqual([{ method: 'POST', body }]));
    expect(rating()).toBe('down');
  });

  it('keeps a pasted note to what the service takes, so a long note does not cost the rating', async () => {
    // As the service does: a note longer than its limit is refused with the rating.
    server.use(
      http.post(apiUrl('/chat/messages/m1/feedback'), async ({ request }) => {
        const body = (await request.json()) as { rating: string; note?: string };
        calls.push({ method: 'POST', body });
        return new HttpResponse(null, { status: (body.note?.length ?? 0) > FEEDBACK_NOTE_MAX_LENGTH ? 422 : 204 });
      }),
    );
    render(<Bubble />);
    fireEvent.click(screen.getByTitle('Not helpful'));
    const note = 'The plan ignores the weak f7 square. '.repeat(60);
    await userEvent.click(screen.getByPlaceholderText('Optional…'));
    await userEvent.paste(note);
    fireEvent.click(screen.getByText('Send'));
    await vi.waitFor(() => expect(calls).toEqual([{ method: 'POST', body: { rating: 'down', note: note.slice(0, FEEDBACK_NOTE_MAX_LENGTH).trim() } }]));
    await vi.waitFor(() => expect(screen.getByTitle('Helpful')).toBeEnabled());
    expect(rating()).toBe('down');
  });

  it('puts the previous rating back when the service refuses', async () => {
    server.use(...feedbackHandlers(500));
    useAppStore.setState({ messages: [{ ...answer, feedback: 'down' }] });
    render(<Bubble />);
    fireEvent.click(screen.getByTitle('Helpful'));
    expect(rating()).toBe('up');
    await vi.waitFor(() => expect(rating()).toBe('down'));
    expect(screen.getByTitle('Not helpful')).toHaveAttribute('aria-pressed', 'true');
  });
});

describe('a question with its position', () => {
  const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  const question = (): ChatMessage => ({
    id: 'q1',
    role: 'user',
    content: 'Why e4?',
    created_at: '',
    positionBoard: normaliseBoardState({ fen: AFTER_E4, moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' }),
  });

  it.each([['Enter', '{Enter}'], ['Space', ' ']])('is brought back on the board from the keyboard with %s', async (_, key) => {
    render(<MessageBubble message={question()} />);
    await userEvent.tab();
    expect(document.activeElement).toBe(screen.getByTitle('Click to restore this position'));
    await userEvent.keyboard(key);
    expect(store().boardState?.fen).toBe(AFTER_E4);
  });
});

describe('MessageList', () => {
  it('shows the waiting card with the status, then the streamed text, a skeleton for a sequence still arriving and no cursor after it', () => {
    const { container } = render(<MessageList />);
    act(() => store().startStream(START_FEN));
    expect(screen.getByText('Preparing coaching response…')).toBeInTheDocument();
    act(() => store().setStreamStatus('Reading the position'));
    expect(screen.getByText('Reading the position')).toBeInTheDocument();
    act(() => store().appendStreamChunk('The **plan** <script>alert(1)</script>'));
    expect(screen.getByTestId('streaming-answer')).toHaveTextContent('The plan alert(1)');
    expect(container.querySelector('script')).toBeNull();
    expect(container.querySelector('.stream-cursor')).not.toBeNull();
    act(() => store().appendStreamChunk(' is <sequence id="s1" moves="e2'));
    expect(screen.getByLabelText('Sequence loading')).toBeInTheDocument();
    expect(container.querySelector('.stream-cursor')).toBeNull();
    act(() => store().appendStreamChunk('e4"/> then'));
    expect(screen.getByTestId('sequence-viewer')).toBeInTheDocument();
    act(() => store().setThinkingTools(true));
    expect(screen.getByText('Analyzing position…')).toBeInTheDocument();
  });

  it('keeps what a streamed answer drew when it ends: the same text and boards, now with the rating buttons', () => {
    const { container } = render(<MessageList />);
    act(() => {
      store().startStream(START_FEN);
      store().appendStreamChunk('The **plan** is simple.\n\n<sequence id="s1" moves="e2e4,e7e5"/>\n\nThen castle.');
    });
    const paragraph = screen.getByText('Then castle.');
    const board = container.querySelector('[data-testid="sequence-viewer"] .sequence-strip__board:not(.sequence-strip__board--empty)');
    expect(board).not.toBeNull();
    act(() => store().finalizeStream('t1', 'm1'));
    expect(screen.queryByTestId('streaming-answer')).toBeNull();
    expect(container.querySelector('.message-list__entry[data-message-id="m1"] .answer-card')).not.toBeNull();
    expect(screen.getByText('Then castle.')).toBe(paragraph);
    expect(container.querySelector('[data-testid="sequence-viewer"] .sequence-strip__board:not(.sequence-strip__board--empty)')).toBe(board);
    expect(screen.getByTitle('Helpful')).toBeInTheDocument();
  });

  it('survives a 200 KB answer with broken tags', () => {
    render(<MessageList />);
    const broken = 'Text with <sequence linesJson="%zz" moves="a1a9"/> and <boardpos ref="r">a chip</boardpos> <followup id=1/> <b>x ';
    const part = (i: number) => broken.repeat(700) + `<sequence id="s${i}" linesJson="%E0%A4%A" moves="e2e4,e2e5"/>\n\n`;
    const answer = Array.from({ length: 3 }, (_, i) => part(i)).join('');
    expect(answer.length).toBeGreaterThan(200_000);
    act(() => {
      store().startStream(START_FEN);
      store().appendStreamChunk(answer);
    });
    act(() => store().finalizeStream('t1', 'big'));
    expect(store().messages).toHaveLength(1);
    expect(screen.getAllByTestId('sequence-viewer')).toHaveLength(3);
    expect(screen.getAllByText(/a chip/).length).toBeGreaterThan(0);
  });

  it('draws an entry that cannot be shown as its plain text and keeps the rest of the transcript', () => {
    const broken = { id: 'a1', role: 'assistant', content: 'See ｢s1｣ the line', created_at: '', enrichments: [null] } as unknown as ChatMessage;
    useAppStore.setState({
      messages: [broken, { id: 'a2', role: 'assistant', content: 'Second answer', enrichments: [], created_at: '', feedback: null }],
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(<MessageList />);
    expect(screen.getByTestId('entry-fallback')).toHaveTextContent(/^See\s+the line$/);
    expect(screen.getByText('Second answer')).toBeInTheDocument();
    act(() => store().setMessageFeedback('a1', 'up'));
    expect(screen.getByText('Second answer')).toBeInTheDocument();
  });

  it('"Try again" on an error entry streams the question before it again', async () => {
    useAppStore.setState({
      messages: [
        { id: 'u', role: 'user', content: 'Why?', created_at: '', positionBoard: board },
        { id: 'e', role: 'error', content: 'Coach is resting', created_at: '' },
      ],
    });
    render(<MessageList />);
    expect(screen.getByText('⚠ Coach is resting')).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByText('Try again')));
    expect(screen.queryByText('⚠ Coach is resting')).toBeNull();
    expect(sentQuestions()).toEqual(['Why?']);
  });

  it('pins the last question scrolled past, cut to 80 characters', () => {
    let report: IntersectionObserverCallback = () => undefined;
    const observed: Element[] = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback: IntersectionObserverCallback) {
          report = callback;
        }
        observe = (el: Element) => observed.push(el);
        disconnect() {}
      },
    );
    const long = 'x'.repeat(81);
    useAppStore.setState({
      messages: [
        { id: 'u1', role: 'user', content: long, created_at: '' },
        { id: 'a1', role: 'assistant', content: 'answer', created_at: '' },
      ],
    });
    render(<MessageList />);
    const [question] = observed;
    act(() =>
      report([{ target: question, isIntersecting: false, boundingClientRect: { top: -200 } } as unknown as IntersectionObserverEntry], {} as IntersectionObserver),
    );
    const pinned = screen.getByTitle('Click to scroll back to this question');
    expect(pinned).toHaveTextContent(`${'x'.repeat(80)}…↑`);
    act(() => useAppStore.setState({ messages: [] }));
    expect(screen.queryByTitle('Click to scroll back to this question')).toBeNull();
  });

  it('pins a question that a jump carried past the top without crossing the edge in view', () => {
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        observe() {}
        disconnect() {}
      },
    );
    useAppStore.setState({
      messages: [
        { id: 'u1', role: 'user', content: 'First question', created_at: '' },
        { id: 'a1', role: 'assistant', content: 'answer', created_at: '' },
        { id: 'u2', role: 'user', content: 'Second question', created_at: '' },
      ],
    });
    const { container } = render(<MessageList />);
    const area = container.querySelector('.message-list__scroll') as HTMLElement;
    const place = (el: Element, top: number, height: number) => {
      el.getBoundingClientRect = () => ({ top, bottom: top + height, height, left: 0, right: 0, width: 0, x: 0, y: top, toJSON: () => ({}) });
    };
    const question = (id: string) => container.querySelector(`[data-message-id="${id}"]`)!;
    place(area, 100, 600);
    place(question('u1'), -900, 80);
    place(question('u2'), -300, 80);
    fireEvent.scroll(area);
    expect(screen.getByTitle('Click to scroll back to this question')).toHaveTextContent('Second question');
    place(question('u2'), 300, 80);
    fireEvent.scroll(area);
    expect(screen.getByTitle('Click to scroll back to this question')).toHaveTextContent('First question');
  });
});

describe('MessageList following the end of the transcript', () => {
  /** Size observers that report when the test says the content changed size. */
  const sizeReports: (() => void)[] = [];
  class TestResizeObserver {
    constructor(private readonly callback: ResizeObserverCallback) {}
    observe() {
      sizeReports.push(() => this.callback([], this as unknown as ResizeObserver));
    }
    unobserve() {}
    disconnect() {}
  }

  /**
   * The transcript with a layout of its own: a 400-pixel area over `height` pixels of content.
   * `glides` counts the smooth scrolls to the end marker (they never move the view here, as
   * a glide that has not got far yet).
   */
  function renderTranscript(height: number) {
    vi.stubGlobal('ResizeObserver', TestResizeObserver);
    sizeReports.length = 0;
    const { container } = render(<MessageList />);
    const area = container.querySelector('.message-list__scroll') as HTMLElement;
    const glides = vi.fn();
    (container.querySelector('.message-list__end') as HTMLElement).scrollIntoView = glides;
    const box = { client: 400, content: height, top: 0 };
    const maxTop = () => Math.max(0, box.content - box.client);
    Object.defineProperties(area, {
      clientHeight: { configurable: true, get: () => box.client },
      scrollHeight: { configurable: true, get: () => box.content },
      scrollTop: { configurable: true, get: () => box.top, set: (top: number) => (box.top = Math.min(Math.max(0, top), maxTop())) },
    });
    return {
      glides,
      top: () => box.top,
      atEnd: () => box.top === maxTop(),
      /** A scroll to `top`, reported as the page reports it. */
      scrollTo(top: number) {
        area.scrollTop = top;
        fireEvent.scroll(area);
      },
      /** The content takes `to` pixels (shrinking content pulls the view down), then its size is reported. */
      resize(to: number) {
        box.content = to;
        area.scrollTop = box.top;
        act(() => sizeReports.forEach((report) => report()));
      },
    };
  }

  it('keeps following an answer while it grows under a glide towards the old end, also after it is finished', () => {
    const view = renderTranscript(1000);
    view.scrollTo(600);
    act(() => {
      store().startStream(START_FEN);
      store().appendStreamChunk('The plan');
    });
    // The glide started for the old end; the content grows meanwhile, so every step of it
    // is still far from the new end.
    for (const top of [650, 700, 750]) view.scrollTo(top);
    view.resize(1800);
    expect(view.top()).toBe(1400);
    act(() => store().finalizeStream('t1', 'm1'));
    view.resize(2300);
    expect(view.top()).toBe(1900);
  });

  it('a move up takes the reader away: nothing follows until the reader is back near the end', () => {
    const view = renderTranscript(1000);
    view.scrollTo(600);
    view.scrollTo(300);
    view.glides.mockClear();
    act(() => {
      store().startStream(START_FEN);
      store().appendStreamChunk('The plan');
    });
    view.resize(1400);
    expect(view.glides).not.toHaveBeenCalled();
    expect(view.top()).toBe(300);
    // Down again but still further than 50 pixels from the end: still away.
    view.scrollTo(500);
    view.resize(1500);
    expect(view.top()).toBe(500);
    // Within 50 pixels of the end: it follows again.
    view.scrollTo(1060);
    view.resize(1900);
    expect(view.atEnd()).toBe(true);
  });

  it('a move up that no scroll event has reported yet still keeps the view where the reader put it', () => {
    const view = renderTranscript(1000);
    view.scrollTo(600);
    // A small move up stays within 50 pixels of the end: still following.
    view.scrollTo(560);
    view.resize(1000);
    expect(view.top()).toBe(600);
    // Further up, and the content grows before the scroll is reported.
    const area = document.querySelector('.message-list__scroll') as HTMLElement;
    area.scrollTop = 200;
    view.resize(1600);
    expect(view.top()).toBe(200);
  });

  it.each([
    ['content shrinking pulls the view down to the end', 800],
    ['content shrinking below the area', 300],
  ])('%s: the reader still follows', (_, shrunk) => {
    const view = renderTranscript(1000);
    view.scrollTo(600);
    view.resize(shrunk);
    view.scrollTo(view.top());
    view.resize(2000);
    expect(view.top()).toBe(1600);
  });

  it('"scroll to the end" brings an away reader back to following', () => {
    const view = renderTranscript(1000);
    view.scrollTo(600);
    view.scrollTo(100);
    view.glides.mockClear();
    act(() => store().bumpScrollToBottom());
    expect(view.glides).toHaveBeenCalledWith({ behavior: 'smooth' });
    view.resize(1200);
    expect(view.top()).toBe(800);
  });
});
