import { fireEvent, render, screen } from '@testing-library/react';
import { START_FEN, EMPTY_MOVE_TREE } from '../../chess';
import { normaliseBoardState, useAppStore, type ChatMessage } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { fenAfter } from '../../test/trees';
import type { FollowupEnrichment, SequenceEnrichment } from '../tags';
import { AnswerBody } from './AnswerBody';
import { AnswerMarkdown } from './AnswerMarkdown';
import { markdownBlocks } from './markdownBlocks';
import { SequenceViewer } from './SequenceViewer';

setupAppTest();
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

  it('stops a line at its first illegal move and survives an unreadable start', () => {
    const { unmount } = render(<SequenceViewer sequence={sequence([line(['e2e4', 'e2e4', 'd2d4'])])} fallbackFen="" orientation="white" />);
    expect(badge()).toBe('1 steps');
    unmount();
    render(<SequenceViewer sequence={sequence([line(['e2e4'])], { startFen: 'not a fen' })} fallbackFen="" orientation="white" />);
    expect(badge()).toBe('0 steps');
    expect(next()).toBeDisabled();
  });

  it.each([
    [-29, '2 steps'],
    [-30, '1 / 2'],
    [30, '2 steps'],
  ])('a drag of %i pixels leaves the badge at %s', (distance, expected) => {
    render(<SequenceViewer sequence={sequence()} fallbackFen="" orientation="white" />);
    const viewer = screen.getByTestId('sequence-viewer');
    fireEvent.mouseDown(viewer, { clientX: 100 });
    fireEvent.mouseMove(viewer, { clientX: 100 + distance });
    fireEvent.mouseUp(viewer, { clientX: 100 + distance });
    expect(badge()).toBe(expected);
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
});

describe('markdownBlocks', () => {
  it.each([
    ['paragraphs', 'a\nb\n\n\nc\n', ['a\nb', 'c']],
    ['a fence holding blank lines', 'x\n\n```\n1\n\n2\n```\n\ny', ['x', '```\n1\n\n2\n```', 'y']],
    ['an open fence', 'x\n\n```\n1\n\n2', ['x', '```\n1\n\n2']],
    ['footnotes', 'a[^1]\n\n[^1]: note', ['a[^1]\n\n[^1]: note']],
  ])('%s', (_, text, blocks) => {
    expect(markdownBlocks(text)).toEqual(blocks);
  });
});
