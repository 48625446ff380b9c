import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import Markdown from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { START_FEN, EMPTY_MOVE_TREE } from '../../chess';
import { normaliseBoardState, useAppStore, type ChatMessage } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { fenAfter } from '../../test/trees';
import { parseAnswerTags, parseStreamingTags, repairPartialMarkdown, splitAnswer, type FollowupEnrichment, type SequenceEnrichment } from '../tags';
import { AnswerBody } from './AnswerBody';
import { AnswerMarkdown, AnswerMarkdownStyles } from './AnswerMarkdown';
import { markdownBlocks } from './markdownBlocks';
import { SequenceViewer } from './SequenceViewer';
import { StreamingAnswerBody } from './StreamingAnswerBody';

const { bridge } = setupAppTest();
const store = () => useAppStore.getState();

const line = (movesUci: string[], extra: Partial<SequenceEnrichment['lines'][number]> = {}) => ({
  lineType: 'best_engine',
  movesUci,
  label: 'Main',
  isDefault: true,
  ...extra,
});
const sequence = (lines = [line(['e2e4', 'e7e5'])], extra: Partial<SequenceEnrichment> = {}): SequenceEnrichment => ({
  type: 'sequence',
  id: 's1',
  startFen: START_FEN,
  lines,
  ...extra,
});

const badge = () => screen.getByText(/steps$|\d+ \/ \d+/).textContent;
const next = () => screen.getByRole('button', { name: 'Next move' });
const previous = () => screen.getByRole('button', { name: 'Previous move' });

describe('SequenceViewer', () => {
  it('steps through a line with its badge, SAN and bounds', () => {
    render(<SequenceViewer sequence={sequence()} fallbackFen="" orientation="white" />);
    expect(badge()).toBe('2 steps');
    expect(previous()).toBeDisabled();
    expect(screen.getByText('start')).toBeInTheDocument();
    fireEvent.click(next());
    expect(badge()).toBe('1 / 2');
    expect(screen.getByText('e4')).toBeInTheDocument();
    fireEvent.click(next());
    expect(next()).toBeDisabled();
    fireEvent.click(screen.getByTitle('Start'));
    expect(badge()).toBe('2 steps');
  });

  it('keeps the annotation strip, as tall as its longest text, at every step so the board never moves', () => {
    const annotated = line(['e2e4', 'e7e5', 'g1f3'], { annotations: ['Takes the centre.', '', 'Develops with tempo on e5, the pawn that just arrived.'] });
    render(<SequenceViewer sequence={sequence([annotated])} fallbackFen="" orientation="white" />);
    const shown = () => {
      const strips = document.querySelectorAll('.sequence-annotation');
      expect(strips).toHaveLength(1);
      // Every step's text is laid in the strip; only the current one is visible.
      const texts = [...strips[0].querySelectorAll('.sequence-annotation__text')];
      expect(texts).toHaveLength(4);
      return texts.filter((text) => text.getAttribute('data-current') === 'true').map((text) => text.textContent);
    };
    expect(shown()).toEqual(['Step through for a move-by-move breakdown']);
    fireEvent.click(next());
    expect(shown()).toEqual(['Takes the centre.']);
    fireEvent.click(next());
    expect(shown()).toEqual(['']);
    fireEvent.click(next());
    expect(shown()).toEqual(['Develops with tempo on e5, the pawn that just arrived.']);
  });

  it('stops a line at its first illegal move and survives an unreadable start', () => {
    const { unmount } = render(<SequenceViewer sequence={sequence([line(['e2e4', 'e2e4', 'd2d4'])])} fallbackFen="" orientation="white" />);
    expect(badge()).toBe('1 steps');
    unmount();
    render(<SequenceViewer sequence={sequence([line(['e2e4'])], { startFen: 'not a fen' })} fallbackFen="" orientation="white" />);
    expect(badge()).toBe('0 steps');
    expect(next()).toBeDisabled();
  });

  it.each([
    ['29 pixels left', [['mouseMove', 71], ['mouseUp', 71]], '2 steps'],
    ['30 pixels left', [['mouseMove', 70], ['mouseUp', 70]], '1 / 2'],
    ['30 pixels right at the start', [['mouseMove', 130], ['mouseUp', 130]], '2 steps'],
    ['30 pixels left, released outside', [['mouseMove', 70], ['mouseLeave', 70]], '1 / 2'],
    ['30 pixels left with no move drawn', [['mouseUp', 70]], '1 / 2'],
    ['two swipes left, then one right', [['mouseUp', 60], ['mouseDown', 100], ['mouseUp', 40], ['mouseDown', 100], ['mouseUp', 140]], '1 / 2'],
  ] as const)('a drag of %s', (_, events, expected) => {
    render(<SequenceViewer sequence={sequence()} fallbackFen="" orientation="white" />);
    const viewer = screen.getByTestId('sequence-viewer');
    fireEvent.mouseDown(viewer, { clientX: 100 });
    for (const [event, clientX] of events) fireEvent[event](viewer, { clientX });
    expect(badge()).toBe(expected);
  });

  it('draws its board in a later frame, and the neighbours once the pointer comes near', async () => {
    const { container } = render(
      <>
        <SequenceViewer sequence={sequence()} fallbackFen="" orientation="white" />
        <SequenceViewer sequence={sequence([line(['d2d4'])], { id: 's2' })} fallbackFen="" orientation="white" />
      </>,
    );
    const [first, second] = [...container.querySelectorAll('[data-testid="sequence-viewer"]')];
    const drawn = (viewer: Element) =>
      [...viewer.querySelectorAll('.sequence-strip__board')].map((board) => !board.classList.contains('sequence-strip__board--empty'));
    expect(drawn(first)).toEqual([false, false, false]);
    // In turn and in order: how many share a frame depends on how long frames take.
    const order: number[] = [];
    const observer = new MutationObserver(() =>
      [first, second].forEach((viewer, at) => drawn(viewer)[1] && !order.includes(at) && order.push(at)),
    );
    observer.observe(container, { subtree: true, attributes: true, childList: true });
    await waitFor(() => expect(drawn(second)).toEqual([false, true, false]));
    observer.disconnect();
    expect(drawn(first)).toEqual([false, true, false]);
    expect(order).toEqual([0, 1]);
    // Before the start there is no position; after it comes e4, held back until needed.
    fireEvent.mouseEnter(first);
    await waitFor(() => expect(drawn(first)).toEqual([false, true, true]));
    fireEvent.click(within(first as HTMLElement).getByRole('button', { name: 'Next move' }));
    expect(drawn(first)).toEqual([true, true, true]);
  });

  it('starts no drag from its buttons', () => {
    render(<SequenceViewer sequence={sequence()} fallbackFen="" orientation="white" />);
    fireEvent.mouseDown(next(), { clientX: 100 });
    fireEvent.mouseUp(screen.getByTestId('sequence-viewer'), { clientX: 0 });
    expect(badge()).toBe('2 steps');
  });

  it('switches lines by tab, back to the start', () => {
    render(
      <SequenceViewer
        sequence={sequence([line(['e2e4'], { label: 'Game', isDefault: false }), line(['d2d4', 'd7d5', 'c2c4'], { label: 'Engine' })])}
        fallbackFen=""
        orientation="white"
      />,
    );
    expect(screen.getByRole('tab', { name: 'Engine' })).toHaveAttribute('aria-selected', 'true');
    expect(badge()).toBe('3 steps');
    fireEvent.click(next());
    fireEvent.click(screen.getByRole('tab', { name: 'Game' }));
    expect(badge()).toBe('1 steps');
  });

  it('shows follow-ups at their step and puts a chosen one in the question box', () => {
    const followup: FollowupEnrichment = { type: 'followup', id: 'f', questions: ['Why e5?'], seqId: 's1', seqMoveIndex: 2 };
    render(<SequenceViewer sequence={sequence()} fallbackFen="" orientation="white" followups={[followup]} />);
    expect(screen.queryByText('💬 Why e5?')).toBeNull();
    fireEvent.click(screen.getByTitle('Step 2'));
    fireEvent.click(screen.getByText('💬 Why e5?'));
    expect(store().pendingInputText).toBe('Why e5?');
  });

  it('"Ask" puts the step alone on the board; jump finds it in the game when it is there', () => {
    const game = normaliseBoardState({ fen: START_FEN, pgn: '1. e4 e5', moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' });
    useAppStore.setState({ boardState: game });
    render(<SequenceViewer sequence={sequence()} fallbackFen="" orientation="black" />);
    fireEvent.click(next());
    fireEvent.click(screen.getByTitle('Jump to this position on the main board'));
    expect(store().boardState).toMatchObject({ activeNodeId: 0, activeMoveIndex: 1, fen: fenAfter('e4'), moveTree: game.moveTree });

    fireEvent.click(screen.getByTitle('Ask about this position (e4)'));
    expect(store().boardState).toMatchObject({ fen: fenAfter('e4'), moveTree: EMPTY_MOVE_TREE, orientation: 'black' });
    expect(store().boardState?.pgn).toBeUndefined();
    expect(store().pendingInputText).toBe('');
  });

  it('offers no question on a detached sequence', () => {
    render(<SequenceViewer sequence={sequence(undefined, { detached: true })} fallbackFen="" orientation="white" />);
    expect(screen.queryByTitle(/^Ask about this position/)).toBeNull();
  });
});

describe('AnswerBody', () => {
  const answer = (content: string, enrichments: ChatMessage['enrichments']): ChatMessage => ({
    id: 'a',
    role: 'assistant',
    content,
    enrichments,
    contextFen: START_FEN,
    created_at: '',
  });

  it('places chips inside their paragraph, sequences between runs and follow-ups as menus', () => {
    render(
      <AnswerBody
        message={answer('After ｢b1｣ the **centre** opens ｢zz｣.\n\n｢s1｣\n\nMore? ｢f1｣｢f2｣', [
          { type: 'boardpos', id: 'b1', ref: 'move 3', displayText: 'move 3' },
          sequence(),
          { type: 'followup', id: 'f1', questions: ['What next?', 'Why?'], fen: 'x' },
          { type: 'followup', id: 'f2', questions: ['Inside'], seqId: 's1', seqMoveIndex: 0 },
        ])}
      />,
    );
    const chip = screen.getByRole('button', { name: 'move 3' });
    expect(chip).toBeDisabled();
    expect(chip).toHaveAttribute('title', 'Position not available');
    // An unknown placeholder ends the run and shows nothing.
    expect(chip.closest('p')).toHaveTextContent(/^After move 3 the centre opens$/);
    expect(screen.getByTestId('sequence-viewer')).toHaveTextContent('💬 Inside');
    fireEvent.click(screen.getByTitle('Suggested follow-up questions'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Why?' }));
    expect(store().pendingInputText).toBe('Why?');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('brings an opened follow-up menu wholly into view, so a button near the top of the transcript shows every question', () => {
    const reveal = vi.fn();
    const original = Element.prototype.scrollIntoView;
    Element.prototype.scrollIntoView = reveal;
    try {
      render(<AnswerBody message={answer('More? ｢f1｣', [{ type: 'followup', id: 'f1', questions: ['What next?', 'Why?'] }])} />);
      expect(reveal).not.toHaveBeenCalled();
      fireEvent.click(screen.getByTitle('Suggested follow-up questions'));
      expect(reveal).toHaveBeenCalledWith({ block: 'nearest', inline: 'nearest' });
      expect(reveal.mock.contexts).toEqual([screen.getByRole('menu')]);
    } finally {
      Element.prototype.scrollIntoView = original;
    }
  });

  it('places chips in headings and emphasis, and keeps links out of the window', () => {
    const chip = { type: 'boardpos' as const, id: 'b1', ref: 'r', displayText: 'the pin' };
    render(<AnswerBody message={answer('## At ｢b1｣\n\nThe **key ｢b1｣** idea, see [the game](https://example.org)', [chip])} />);
    expect(screen.getAllByRole('button', { name: 'the pin' }).map((button) => button.parentElement?.tagName)).toEqual(['H2', 'STRONG']);
    // A link followed inside the web view would replace the program; it goes to the browser instead.
    expect(fireEvent.click(screen.getByRole('link', { name: 'the game' }))).toBe(false);
  });

  it('makes a placed chip jump the main board', () => {
    useAppStore.setState({ boardState: normaliseBoardState({ fen: START_FEN, pgn: '1. e4 e5', moveTree: null, activeNodeId: 0, activeMoveIndex: 0, orientation: 'white' }) });
    render(<AnswerBody message={answer('See ｢b｣', [{ type: 'boardpos', id: 'b', ref: 'r', displayText: 'after e4', nodeId: 0, moveIndex: 0 }])} />);
    fireEvent.click(screen.getByTitle('Jump to: r'));
    expect(store().boardState?.fen).toBe(fenAfter('e4'));
  });
});

describe('AnswerMarkdown', () => {
  it('renders GitHub tables and shows raw HTML as text, never as elements', () => {
    const { container } = render(
      <AnswerMarkdown text={'| a | b |\n|---|---|\n| 1 | ~~2~~ |\n\n<img src=x onerror="alert(1)"> <script>bad()</script> [x](javascript:alert(1))'} />,
    );
    expect(container.querySelector('table td del')).toHaveTextContent('2');
    expect(container.querySelector('img, script')).toBeNull();
    expect(container).toHaveTextContent('<script>bad()</script>');
    expect(container.querySelector('a')?.getAttribute('href') ?? '').not.toContain('javascript');
  });

  it('opens web links in the browser and moves between a footnote mark and its note within its own answer', () => {
    const scrolled: string[] = [];
    Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
      scrolled.push(`${this.closest('[data-answer]')?.getAttribute('data-answer')}:${this.id}`);
    });
    const footnoted = 'A claim[^1] and [a page](https://example.org/p).\n\n[^1]: The source.';
    render(
      <>
        <div data-answer="first"><AnswerMarkdown text={footnoted} /></div>
        <div data-answer="second"><AnswerMarkdown text={footnoted} /></div>
      </>,
    );
    const second = within(screen.getAllByText(/A claim/)[1].closest('[data-answer]') as HTMLElement);
    expect(fireEvent.click(second.getByRole('link', { name: '1' }))).toBe(false);
    expect(fireEvent.click(second.getByRole('link', { name: /Back to reference/ }))).toBe(false);
    expect(scrolled).toEqual(['second:user-content-fn-1', 'second:user-content-fnref-1']);
    fireEvent.click(second.getByRole('link', { name: 'a page' }));
    expect(bridge().invokes.filter((c) => c.name === 'opener:open_url').map((c) => c.args)).toEqual([{ url: 'https://example.org/p' }]);
  });
});

describe('markdownBlocks', () => {
  it.each([
    ['paragraphs', 'a\nb\n\n\nc\n', ['a\nb', 'c']],
    ['a fence holding blank lines', 'x\n\n```\n1\n\n2\n```\n\ny', ['x', '```\n1\n\n2\n```', 'y']],
    ['an open fence', 'x\n\n```\n1\n\n2', ['x', '```\n1\n\n2']],
    ['footnotes', 'a[^1]\n\n[^1]: note', ['a[^1]\n\n[^1]: note']],
    ['a loose list', '1. a\n\n2. b\n\nc', ['1. a\n\n2. b', 'c']],
    ['an item continued after a blank line', '- a\n\n  more\n\n      code\n- b\n\nc', ['- a\n\n  more\n\n      code\n- b', 'c']],
    ['a tilde fence holding a backtick fence', '~~~\n```\n\nx\n~~~\n\ny', ['~~~\n```\n\nx\n~~~', 'y']],
  ])('%s', (_, text, blocks) => {
    expect(markdownBlocks(text)).toEqual(blocks);
  });
});

describe('AnswerMarkdown blocks', () => {
  // Rendering block by block must give what rendering the whole text at once gives.
  it.each([
    ['paragraphs and a table', 'One **two**\nthree\n\n| a | b |\n|:--|--:|\n| 1 | 2 |\n\nEnd'],
    ['a loose numbered list', '1. first\n\n2. second\n\n3. third\n\nAfter'],
    ['a list item with a continuation and code', '- item\n\n  continued\n\n      code\n- next\n\nText'],
    ['a fence with blank lines', '```\na\n\n\nb\n```\n\nafter'],
    ['task items and strikethrough', '- [x] done\n- [ ] open ~~gone~~\n\n> quoted\n\n> again'],
    ['a heading, a rule and an autolink', '# Title\n\n---\n\nSee https://example.org now'],
  ])('%s', (_, text) => {
    const flat = (html: string) => html.replace(/>\s+</g, '><');
    const blocks = render(<AnswerMarkdown text={text} />).container.firstElementChild!.innerHTML;
    const whole = render(
      <Markdown remarkPlugins={[remarkGfm]} components={AnswerMarkdownStyles}>
        {text}
      </Markdown>,
    ).container.innerHTML;
    expect(flat(blocks)).toBe(flat(whole));
  });
});

describe('bad answers', () => {
  const viewerBadges = () => screen.queryAllByTestId('sequence-viewer').map((viewer) => viewer.querySelector('.sequence-header__badge')?.textContent);
  const long = ('A paragraph with **bold**, `code` and <b>tags</b> <sequence broken <followup id="f"\n\n').repeat(2_700);

  // Each answer is drawn finished and while streaming; neither may throw, run markup or lose the text.
  it.each([
    ['an unclosed chip', 'Start <boardpos id="b" ref="r">the knight', { shows: 'Start the knight', badges: [] }],
    ['a stray closing tag', 'Before </sequence> after', { shows: 'Before  after', badges: [] }],
    ['a tag cut short in a finished answer', 'Look <sequence id="s" moves="e2e4"', { shows: 'Look <sequence id="s" moves="e2e4"', badges: [], streamingBadges: [] }],
    ['lines that are not percent-encoding', 'x <sequence id="s" linesJson="%E0%A4%A" moves="e2e4"/>', { badges: ['1 steps'] }],
    ['lines that are not JSON', 'x <sequence id="s" linesJson="%7Boops"/>', { badges: ['0 steps'] }],
    ['lines that are JSON of the wrong shape', `x <sequence id="s" linesJson="${encodeURIComponent('[{"moves_uci":7,"arrows":[[null]]}]')}"/>`, { badges: ['0 steps'] }],
    ['moves illegal in the position', 'x <sequence id="s" moves="e2e5,e7e5"/>', { badges: ['0 steps'] }],
    ['moves that are not moves', 'x <sequence id="s" moves="zz,e2,,e2e4q"/>', { badges: ['0 steps'] }],
    ['an unreadable start position', 'x <sequence id="s" startFen="nonsense" moves="e2e4"/>', { badges: ['0 steps'] }],
    ['HTML elements', 'A<script>alert(1)</script><img src=x onerror="alert(2)"><iframe src="https://x"></iframe>B', { shows: 'Aalert(1)B', badges: [] }],
    ['HTML in capitals and comments', 'A <SCRIPT>alert(1)</SCRIPT> <!-- x --> B', { shows: '<SCRIPT>alert(1)</SCRIPT>', badges: [] }],
    ['a placeholder character typed by the coach', 'odd ｢s1｣ and ｟p｠ text', { badges: [] }],
    ['a 200 KB answer of broken tags', long, { shows: 'A paragraph with bold', badges: [] }],
  ])('%s', (_, answer, { shows, badges, streamingBadges = badges }: { shows?: string; badges: string[]; streamingBadges?: string[] }) => {
    const parsed = parseAnswerTags(answer, START_FEN);
    const finished = render(<AnswerBody message={{ id: 'a', role: 'assistant', content: parsed.text, enrichments: parsed.enrichments, created_at: '' }} />);
    expect(finished.container.querySelector('script, img, iframe')).toBeNull();
    if (shows) expect(finished.container.textContent).toContain(shows);
    expect(viewerBadges()).toEqual(badges);
    finished.unmount();

    const streamed = parseStreamingTags(answer, START_FEN);
    const streaming = render(<StreamingAnswerBody pieces={splitAnswer(repairPartialMarkdown(streamed.text))} sequences={streamed.sequences} startFen={START_FEN} />);
    expect(streaming.container.querySelector('script, img, iframe')).toBeNull();
    expect(viewerBadges()).toEqual(streamingBadges);
  });

  it('draws an italic line as italic at every piece of its arrival, never with its underscores', () => {
    const line = "_Composed on this computer from Stockfish's analysis at depth 12._";
    for (let end = 2; end <= line.length; end++) {
      const streamed = parseStreamingTags(`Play e4.\n\n${line.slice(0, end)}`, START_FEN);
      const { container, unmount } = render(
        <StreamingAnswerBody pieces={splitAnswer(repairPartialMarkdown(streamed.text))} sequences={streamed.sequences} startFen={START_FEN} />,
      );
      expect(container.textContent).not.toContain('_');
      expect(container.querySelector('em')?.textContent).toBe(line.slice(1, end).replace(/_$/, '').trimEnd());
      unmount();
    }
  });

  it('shows a skeleton while a sequence tag is arriving, then its viewer', () => {
    const draw = (text: string) => {
      const streamed = parseStreamingTags(text, START_FEN);
      return <StreamingAnswerBody pieces={splitAnswer(repairPartialMarkdown(streamed.text))} sequences={streamed.sequences} startFen={START_FEN} />;
    };
    const { rerender } = render(draw('Try this:\n\n<sequence id="s" moves="e2e4'));
    expect(screen.getByLabelText('Sequence loading')).toBeInTheDocument();
    expect(screen.getByText('Try this:')).toBeInTheDocument();
    rerender(draw('Try this:\n\n<sequence id="s" moves="e2e4"/>'));
    expect(screen.queryByLabelText('Sequence loading')).toBeNull();
    expect(viewerBadges()).toEqual(['1 steps']);
  });
});
