import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { GameAnalysisResult, KeyPosition, PositionFeatures, StockfishResult } from '../api/wire/analysis';
import { parsePgnToTree } from '../chess';
import { initialFields, useAppStore } from '../store';
import { HOLD_STILL_MS, knightTargets, AnalyzingIndicator } from './AnalyzingIndicator';
import { BoardEvalBar } from './EvalBar';
import { EvalGraph } from './EvalGraph';
import { GameSummaryPanel } from './GameSummaryPanel';
import { PositionOverview } from './PositionOverview';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
const PGN = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *';

const result: StockfishResult = {
  computed_for_fen: START, qualitative: 'slight_white', score_cp: 30, score_mate: null, depth: 12,
  lines: [
    { rank: 1, move_uci: 'e2e4', move_san: 'e4', score_cp: 30, score_mate: null, pv: ['e2e4', 'e7e5', 'g1f3'] },
    { rank: 2, move_uci: 'd2d4', move_san: 'd4', score_cp: 20, score_mate: null, pv: ['d2d4'] },
  ],
};
const features = { material_balance_cp: 250, tactical_motifs: {}, pawn_white: { passed: [] }, pawn_black: { passed: [] } } as unknown as PositionFeatures;

function board(fen: string, pgn?: string, activeMoveIndex = 0) {
  return { fen, pgn, moveTree: pgn ? parsePgnToTree(pgn) : null, activeNodeId: 0, activeMoveIndex, orientation: 'white' as const };
}

afterEach(() => useAppStore.setState(initialFields()));

describe('PositionOverview', () => {
  it('shows nothing before any result', () => {
    useAppStore.setState({ boardState: board(START) });
    const { container } = render(<PositionOverview showEvalBar perspective={null} />);
    expect(container).toBeEmptyDOMElement();
  });

  it('shows the bar, factors and candidates, plays a row, asks about it and reports the hovered move', () => {
    const playMove = vi.fn();
    const onHoverMove = vi.fn();
    useAppStore.setState({ boardState: board(START, PGN), stockfishResult: result, positionFeatures: features, playMove });
    render(<PositionOverview showEvalBar perspective="white" onHoverMove={onHoverMove} />);
    expect(screen.getByText('Position Overview')).toBeInTheDocument();
    expect(screen.getByText('You have a slight edge')).toBeInTheDocument();
    expect(screen.getByTestId('eval-fill')).toHaveStyle({ width: '57%' });
    expect(screen.getByText('You have a material advantage')).toBeInTheDocument();
    expect(screen.getByText('White to move')).toBeInTheDocument();
    expect(screen.getByText('1... e5 2. Nf3')).toBeInTheDocument();
    expect(screen.getByTitle('Played in game')).toBeInTheDocument();

    const row = screen.getByText('d4').closest('.candidate-row')!;
    fireEvent.mouseEnter(row);
    expect(onHoverMove).toHaveBeenLastCalledWith('d2d4');
    fireEvent.mouseLeave(row);
    expect(onHoverMove).toHaveBeenLastCalledWith(null);

    fireEvent.click(within(row as HTMLElement).getByTitle('Ask coach about this move'));
    expect(useAppStore.getState().pendingInputText).toBe('What are the ideas behind the move d4?');
    expect(playMove).not.toHaveBeenCalled();

    fireEvent.click(row);
    expect(playMove).toHaveBeenCalledWith('d4');
  });

  it('keeps the bar and factors but lists no candidates for a result of another position', () => {
    useAppStore.setState({ boardState: board(AFTER_E4), stockfishResult: result, positionFeatures: features });
    render(<PositionOverview showEvalBar={false} perspective={null} />);
    expect(screen.getByText('White has a material advantage')).toBeInTheDocument();
    expect(screen.getByText('Black to move')).toBeInTheDocument();
    expect(screen.queryByText('e4')).toBeNull();
    expect(screen.queryByText('White has a slight edge')).toBeNull();
  });
});

describe('evaluation bar between positions', () => {
  const other: StockfishResult = { ...result, computed_for_fen: AFTER_E4, qualitative: 'better_black' };
  const bar = () => document.querySelector('.eval-bar')!;

  it.each([
    ['under the board', () => render(<BoardEvalBar perspective={null} />)],
    ['in the overview', () => render(<PositionOverview showEvalBar perspective={null} />)],
  ])('%s keeps the last evaluation, dimmed, until the next one arrives', (_name, draw) => {
    useAppStore.setState({ boardState: board(START), stockfishResult: result });
    draw();
    expect(bar()).not.toHaveClass('eval-bar--stale');
    act(() => useAppStore.setState({ boardState: board(AFTER_E4), stockfishResult: null, positionFeatures: null }));
    expect(bar()).toHaveClass('eval-bar--stale');
    expect(screen.getByTestId('eval-fill')).toHaveStyle({ width: '57%' });
    expect(screen.getByText('White has a slight edge')).toBeInTheDocument();
    act(() => useAppStore.setState({ stockfishResult: other }));
    expect(bar()).not.toHaveClass('eval-bar--stale');
    expect(screen.getByTestId('eval-fill')).toHaveStyle({ width: '35%' });
  });

  it('under the board shows "Analyzing…" at the middle before any evaluation', () => {
    useAppStore.setState({ boardState: board(START) });
    render(<BoardEvalBar perspective={null} />);
    expect(screen.getByText('Analyzing…')).toBeInTheDocument();
    expect(bar()).not.toHaveClass('eval-bar--stale');
  });
});

describe('candidate hover arrow', () => {
  const deeper: StockfishResult = { ...result, lines: [{ ...result.lines[1], rank: 1 }, { ...result.lines[0], rank: 2 }] };
  const onlyE4: StockfishResult = { ...result, lines: [result.lines[0]] };
  it.each<[string, Partial<ReturnType<typeof useAppStore.getState>>, (string | null)[]]>([
    ['the hovered move stays listed', { stockfishResult: deeper }, ['d2d4']],
    ['the hovered move leaves the list', { stockfishResult: onlyE4 }, ['d2d4', null]],
    ['the board moves on', { boardState: board(AFTER_E4), stockfishResult: null }, ['d2d4', null]],
  ])('is taken back when the list redraws without it: %s', (_name, change, reports) => {
    const onHoverMove = vi.fn();
    useAppStore.setState({ boardState: board(START), stockfishResult: result });
    render(<PositionOverview showEvalBar perspective={null} onHoverMove={onHoverMove} />);
    fireEvent.mouseEnter(screen.getByText('d4').closest('.candidate-row')!);
    act(() => useAppStore.setState(change));
    expect(onHoverMove.mock.calls.map(([uci]) => uci)).toEqual(reports);
  });
});

const keyPositions: KeyPosition[] = [
  { half_move: 4, move_san: 'Nc6', fen_before: 'kp4-fen', axes: ['error'], key_reason: 'A blunder (−250 cp)  that drops a pawn' },
  { half_move: 5, move_san: 'Bb5', fen_before: 'kp5-fen', axes: ['sharpness'], key_reason: 'Only move' },
];
const gameResult = (keys?: KeyPosition[]): GameAnalysisResult => ({
  pgn_headers: { white: 'me', black: 'them' }, result: '*',
  error_summary: {
    blunders_white: 1, blunders_black: 2, mistakes_white: 3, mistakes_black: 4, inaccuracies_white: 5, inaccuracies_black: 6,
    accuracy_score_white: 80, accuracy_score_black: 60,
  },
  annotated_moves: [1, 2, 3, 4, 5, 6].map((h) => ({
    half_move: h, move_san: 'x', move_uci: 'x', fen_before: `fen-${h}`, eval_before_cp: h * 10, eval_after_cp: 0,
    mate_before: null, mate_after: null, best_move_san: null, move_quality: 'good', accuracy: 90, phase: h < 5 ? 'opening' : 'middlegame',
  })),
  phase_transitions: [],
  ...(keys ? { key_positions: keys } : {}),
});

describe('GameSummaryPanel', () => {
  it.each([
    ['no game', board(START), 'idle', 'Analyze a game (not just a position) to see game stats here.'],
    ['a game not analysed', board(START, PGN), 'idle', 'Game analysis is processing — check back shortly.'],
    ['a game being analysed', board(START, PGN), 'running', 'Analyzing game…'],
    ['a game being analysed, whose summary knows nothing yet', board(START, PGN), 'running', 'Analyzing game…', {}],
    ['a position alone', board(AFTER_E4, `[FEN "${AFTER_E4}"]\n\n*`), 'idle', 'No moves to review in this position.'],
  ] as const)('with %s says what is going on', (_name, b, readiness, text, summary?: object) => {
    useAppStore.setState({ boardState: b, gameAnalysisReadiness: readiness, gameSummary: summary ?? null });
    render(<GameSummaryPanel />);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it('shows the opening and accuracies of a game summary', () => {
    useAppStore.setState({
      boardState: board(START, PGN),
      gameSummary: { opening_name: 'Ruy Lopez', error_summary: { accuracy_score_white: 81.6, accuracy_score_black: null } },
    });
    render(<GameSummaryPanel />);
    expect(screen.getByText('Ruy Lopez')).toBeInTheDocument();
    expect(screen.getByText('♙ White: 82%')).toBeInTheDocument();
    expect(screen.queryByText(/Black:/)).toBeNull();
  });

  it.each([
    ['white', ['You', 'Your opponent'], ['1', '2']],
    ['black', ['You', 'Your opponent'], ['2', '1']],
    [null, ['White', 'Black'], ['1', '2']],
  ] as const)('counts errors from the side of %s', (perspective, heads, blunders) => {
    useAppStore.setState({ boardState: board(START, PGN), gameAnalysisResult: gameResult() });
    render(<GameSummaryPanel perspective={perspective} />);
    const headers = screen.getAllByRole('columnheader').map((h) => h.textContent);
    expect(headers).toEqual(['', ...heads]);
    const row = screen.getByText('Blunders').closest('tr')!;
    expect([...row.querySelectorAll('td')].slice(1).map((td) => td.textContent)).toEqual(blunders);
    expect(screen.queryByText('Key Positions')).toBeNull();
  });

  it('lists key positions by phase; a click moves the board after the move, the toggle explains it', () => {
    const navigateToMove = vi.fn();
    const onPreviewFen = vi.fn();
    useAppStore.setState({ boardState: board(START, PGN), gameAnalysisResult: gameResult(keyPositions), navigateToMove });
    render(<GameSummaryPanel onPreviewFen={onPreviewFen} />);
    expect(screen.getByText('Opening')).toBeInTheDocument();
    expect(screen.getByText('Middlegame')).toBeInTheDocument();
    expect(screen.getByText('2...')).toBeInTheDocument();
    expect(screen.getByText('♟ Nc6')).toBeInTheDocument();
    expect(screen.getByText('3.')).toBeInTheDocument();

    const entry = screen.getByTestId('key-position-4');
    fireEvent.mouseEnter(entry.parentElement!);
    expect(onPreviewFen).toHaveBeenLastCalledWith('kp4-fen');
    fireEvent.click(entry);
    expect(navigateToMove).toHaveBeenCalledWith(0, 3);

    fireEvent.click(within(entry).getByText('▼'));
    expect(navigateToMove).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Critical mistake — the advantage shifted')).toBeInTheDocument();
    expect(screen.getByText('A blunder that drops a pawn')).toBeInTheDocument();
    expect(screen.getByText('opening')).toBeInTheDocument();
    fireEvent.click(within(screen.getByTestId('key-position-5')).getByText('▼'));
    expect(screen.queryByText('Critical mistake — the advantage shifted')).toBeNull();
    expect(screen.getByText('One precise move existed here')).toBeInTheDocument();
  });

  it.each([
    [
      'a candidate row',
      () => render(<PositionOverview showEvalBar perspective={null} />),
      () => screen.getByText('d4').closest<HTMLElement>('.candidate-row')!,
      (row: HTMLElement) => within(row).getByTitle('Ask coach about this move'),
      () => expect(useAppStore.getState().pendingInputText).toBe('What are the ideas behind the move d4?'),
      (action: ReturnType<typeof vi.fn>) => expect(action).toHaveBeenCalledWith('d4'),
    ],
    [
      'a key position',
      () => render(<GameSummaryPanel />),
      () => screen.getByTestId('key-position-4'),
      (row: HTMLElement) => within(row).getByText('▼'),
      () => expect(screen.getByText('A blunder that drops a pawn')).toBeInTheDocument(),
      (action: ReturnType<typeof vi.fn>) => expect(action).toHaveBeenCalledWith(0, 3),
    ],
  ])('Enter on the button inside %s does what its click does, and Enter on the row what the row does', async (_, show, row, inner, innerDone, rowDone) => {
    const action = vi.fn();
    useAppStore.setState({
      boardState: board(START, PGN),
      stockfishResult: result,
      positionFeatures: features,
      gameAnalysisResult: gameResult(keyPositions),
      playMove: action,
      navigateToMove: action,
    });
    show();
    act(() => inner(row()).focus());
    await userEvent.keyboard('{Enter}');
    innerDone();
    expect(action).not.toHaveBeenCalled();
    act(() => row().focus());
    await userEvent.keyboard('{Enter}');
    rowDone(action);
  });

  it('clicking the graph moves the board before the move; hovering previews it', () => {
    const navigateToMove = vi.fn();
    const onPreviewFen = vi.fn();
    useAppStore.setState({ boardState: board(START, PGN, 2), gameAnalysisResult: gameResult(), navigateToMove });
    render(<GameSummaryPanel onPreviewFen={onPreviewFen} />);
    const graph = screen.getByTestId('eval-graph');
    vi.spyOn(graph, 'getBoundingClientRect').mockReturnValue({ left: 0, width: 100, top: 0, height: 56 } as DOMRect);
    expect(screen.getByTestId('eval-graph-current')).toBeInTheDocument();
    fireEvent.mouseMove(graph, { clientX: 60 });
    expect(onPreviewFen).toHaveBeenLastCalledWith('fen-4');
    fireEvent.click(graph, { clientX: 60 });
    expect(navigateToMove).toHaveBeenCalledWith(0, 2);
    fireEvent.mouseLeave(graph);
    expect(onPreviewFen).toHaveBeenLastCalledWith(null);
  });
});

describe('EvalGraph and AnalyzingIndicator', () => {
  it('waits for three evaluated moves', () => {
    const moves = gameResult().annotated_moves.slice(0, 3).map((m, i) => (i === 0 ? { ...m, eval_before_cp: null } : m));
    render(<EvalGraph moves={moves} />);
    expect(screen.getByText('Eval graph loads after analysis')).toBeInTheDocument();
  });

  it.each([
    [1, 0, [[3, 1], [0, 2], [2, 2]]],
    [0, 0, [[2, 1], [1, 2]]],
  ])('a knight on %i,%i can jump to %j', (c, r, targets) => {
    expect(knightTargets(c, r).sort()).toEqual([...targets].sort());
  });

  it('hops only to knight squares of the 4 × 4 board', () => {
    vi.useFakeTimers();
    try {
      render(<AnalyzingIndicator />);
      expect(screen.getByText('Analyzing position…')).toBeInTheDocument();
      const knight = screen.getByText('♞');
      let [c, r] = [1, 0];
      for (let i = 0; i < 30; i++) {
        act(() => vi.advanceTimersByTime(700));
        const [x, y] = /translate\((\d+(?:\.\d+)?)px, (\d+(?:\.\d+)?)px\)/.exec(knight.style.transform)!.slice(1).map((v) => Number(v) / 30);
        expect(knightTargets(c, r)).toContainEqual([x, y]);
        [c, r] = [x, y];
      }
    } finally {
      vi.useRealTimers();
    }
  });

  it('holds the knight still while the value it watches keeps changing, then hops again', () => {
    vi.useFakeTimers();
    try {
      const { rerender } = render(<AnalyzingIndicator holdStillOn="a" />);
      const knight = screen.getByText('♞');
      const indicator = screen.getByRole('status');
      expect(indicator).not.toHaveClass('analyzing-indicator--still');
      act(() => vi.advanceTimersByTime(650));
      rerender(<AnalyzingIndicator holdStillOn="b" />);
      // Still from the render that saw the change, before any timer.
      expect(indicator).toHaveClass('analyzing-indicator--still');
      const at = knight.style.transform;
      act(() => vi.advanceTimersByTime(300)); // the hop due at 700 ms is skipped
      expect(knight.style.transform).toBe(at);
      rerender(<AnalyzingIndicator holdStillOn="c" />); // a further change keeps it still
      act(() => vi.advanceTimersByTime(HOLD_STILL_MS - 1));
      expect(indicator).toHaveClass('analyzing-indicator--still');
      expect(knight.style.transform).toBe(at);
      act(() => vi.advanceTimersByTime(1));
      expect(indicator).not.toHaveClass('analyzing-indicator--still');
      act(() => vi.advanceTimersByTime(700));
      expect(knight.style.transform).not.toBe(at);
    } finally {
      vi.useRealTimers();
    }
  });
});
