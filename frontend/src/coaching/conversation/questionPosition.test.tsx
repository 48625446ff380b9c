import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { PositionOverview } from '../../analysis/PositionOverview';
import type { StockfishResult } from '../../api/wire/analysis';
import { START_FEN } from '../../chess';
import { normaliseBoardState, useAppStore, type ChatMessage } from '../../store';
import { setupAppTest } from '../../test/appTest';
import { fenAfter } from '../../test/trees';
import type { Enrichment } from '../tags';
import { ChatInput } from './ChatInput';
import { MessageList } from './MessageList';

const { bridge } = setupAppTest();
const store = () => useAppStore.getState();

const GAME = ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6'];
const PGN = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *';
// The board has moved on to the end of the game since the answer, asked after 2. Nf3, came.
const atEnd = () => normaliseBoardState({ fen: fenAfter(...GAME), pgn: PGN, moveTree: null, activeNodeId: 0, activeMoveIndex: 6, orientation: 'white' });
const ANSWER_FEN = fenAfter('e4', 'e5', 'Nf3');

const ENRICHMENTS: Enrichment[] = [
  { type: 'followup', id: 'f1', questions: ['What is the idea behind Nc6?'] },
  { type: 'followup', id: 'f2', questions: ['Why not 2. d4?'], fen: fenAfter('e4', 'e5') },
  {
    type: 'sequence',
    id: 's1',
    startFen: ANSWER_FEN,
    lines: [{ lineType: 'best_engine', movesUci: ['b8c6', 'f1b5'], label: 'Main', isDefault: true }],
  },
  { type: 'followup', id: 'f3', questions: ['What does Bb5 attack?'], seqId: 's1', seqMoveIndex: 2 },
];
const ANSWER: ChatMessage = {
  id: 'a1',
  role: 'assistant',
  content: 'Develop first ｢f1｣ or strike ｢f2｣. The line: ｢s1｣',
  enrichments: ENRICHMENTS,
  contextFen: ANSWER_FEN,
  created_at: '2026-01-01T00:00:00Z',
  feedback: null,
};

const RESULT: StockfishResult = {
  computed_for_fen: fenAfter('e4', 'e5'),
  qualitative: 'equal',
  score_cp: 20,
  score_mate: null,
  depth: 12,
  lines: [{ rank: 1, move_uci: 'g1f3', move_san: 'Nf3', score_cp: 20, score_mate: null, pv: ['g1f3'] }],
};

beforeEach(() => {
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => callback(0));
  useAppStore.setState({ coachingSessionId: 'c1', sessionId: 't1', boardState: atEnd(), readiness: 'full_done', messages: [ANSWER] });
});
afterEach(() => vi.unstubAllGlobals());

/** The body of every question the host was asked to post, in order. */
const sentBodies = () =>
  bridge()
    .invokes.filter((call) => call.name === 'stream_analysis')
    .map((call) => JSON.parse(call.args.body as string) as Record<string, unknown>);

const box = () => screen.getByRole('textbox');
const send = () => act(async () => void fireEvent.keyDown(box(), { key: 'Enter' }));

function chooseFollowup(menu: number, question: string) {
  fireEvent.click(screen.getAllByTitle('Suggested follow-up questions')[menu]);
  fireEvent.click(screen.getByText(question));
}

function stepSequenceTo(step: number) {
  for (let i = 0; i < step; i++) fireEvent.click(screen.getByRole('button', { name: 'Next move' }));
}

function askCandidate() {
  // The candidates are those of the position after 1. e4 e5; the board moves on before the question is sent.
  act(() => useAppStore.setState({ boardState: { ...atEnd(), fen: RESULT.computed_for_fen, activeMoveIndex: 2 }, stockfishResult: RESULT }));
  render(<PositionOverview showEvalBar={false} />);
  fireEvent.click(within(screen.getByText('Nf3').closest('.candidate-row') as HTMLElement).getByTitle('Ask coach about this move'));
  act(() => store().navigateToMove(0, 5));
  // Moving starts the new position's analysis; the question goes out once it is ready.
  act(() => useAppStore.setState({ readiness: 'full_done' }));
}

describe('a question put into the box about another position than the board', () => {
  it.each([
    ['a suggested follow-up of the answer', () => chooseFollowup(0, 'What is the idea behind Nc6?'), 'What is the idea behind Nc6?', ANSWER_FEN, 3],
    ['a suggested follow-up naming its own position', () => chooseFollowup(1, 'Why not 2. d4?'), 'Why not 2. d4?', fenAfter('e4', 'e5'), 2],
    ['a follow-up inside a sequence', () => (stepSequenceTo(2), fireEvent.click(screen.getByText(/What does Bb5 attack\?/))), 'What does Bb5 attack?', fenAfter('e4', 'e5', 'Nf3', 'Nc6', 'Bb5'), 5],
    ['"Ask" on a candidate move', askCandidate, 'What are the ideas behind the move Nf3?', fenAfter('e4', 'e5'), 2],
  ])('%s is sent with that position, at its point of the game', async (_case, putQuestion, question, fen, activeMoveIndex) => {
    render(
      <>
        <MessageList />
        <ChatInput />
      </>,
    );
    putQuestion();
    expect(box()).toHaveValue(question);
    expect(screen.getByText("About another position than the board's")).toBeInTheDocument();
    await send();

    const [body] = sentBodies();
    expect(body).toMatchObject({ message: question, fen, active_node_id: 0, active_move_index: activeMoveIndex });
    expect(body.move_tree).toEqual(store().boardState!.moveTree);
    expect(store().messages.at(-1)).toMatchObject({ role: 'user', content: question, positionBoard: { fen, activeMoveIndex } });
    expect(store().streamingFen).toBe(fen);
  });

  it('sends a position the game does not hold alone, without the game', async () => {
    render(<ChatInput />);
    const elsewhere = fenAfter('d4', 'd5');
    act(() => store().populateInputWithQuestion('And here?', elsewhere));
    await send();
    expect(sentBodies()[0]).toMatchObject({ fen: elsewhere, move_tree: null, active_node_id: 0, active_move_index: 0 });
  });

  it.each([
    ['emptied and typed again', () => {
      fireEvent.change(box(), { target: { value: '' } });
      fireEvent.change(box(), { target: { value: 'My own question' } });
    }],
    ['told to ask about the board with ✕', () => fireEvent.click(screen.getByRole('button', { name: "Ask about the board's position instead" }))],
  ])('is about the board again once the box is %s', async (_case, drop) => {
    render(<ChatInput />);
    act(() => store().populateInputWithQuestion('Why?', START_FEN));
    act(drop);
    expect(screen.queryByText("About another position than the board's")).not.toBeInTheDocument();
    await send();
    expect(sentBodies()[0]).toMatchObject({ fen: atEnd().fen, active_move_index: 6 });
  });

  it('keeps its position while it waits in the queue for the analysis', async () => {
    useAppStore.setState({ readiness: 'running' });
    render(<ChatInput />);
    act(() => store().populateInputWithQuestion('Why?', ANSWER_FEN));
    await send();
    expect(sentBodies()).toEqual([]);
    await act(async () => useAppStore.setState({ readiness: 'full_done' }));
    expect(sentBodies()[0]).toMatchObject({ fen: ANSWER_FEN, active_move_index: 3 });
  });
});
