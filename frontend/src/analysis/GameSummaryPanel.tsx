import { memo, useCallback, useMemo } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { ErrorSummary, GameAnalysisResult, GameSummary } from '../api/wire/analysis';
import { useAppStore } from '../store';
import { AnalyzingIndicator } from './AnalyzingIndicator';
import { EvalGraph } from './EvalGraph';
import { gameTextHasMoves } from './gameText';
import { KeyPositions } from './KeyPositions';
import { mainLinePoint } from './mainLine';
import type { Perspective } from './wording';
import './analysis.css';

export interface GameSummaryPanelProps {
  onPreviewFen?(fen: string | null): void;
  perspective?: Perspective;
}

const ERROR_ROWS: { label: string; kind: 'blunders' | 'mistakes' | 'inaccuracies'; colour: string }[] = [
  { label: 'Blunders', kind: 'blunders', colour: '#e53935' },
  { label: 'Mistakes', kind: 'mistakes', colour: '#f5a623' },
  { label: 'Inaccuracies', kind: 'inaccuracies', colour: '#c8a000' },
];

const count = (summary: Partial<ErrorSummary> | undefined, key: keyof ErrorSummary) => {
  const value = summary?.[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
};

function ErrorTable({ summary, perspective }: { summary: Partial<ErrorSummary>; perspective: Perspective }) {
  const mine = perspective ?? 'white';
  const theirs = mine === 'white' ? 'black' : 'white';
  return (
    <table className="game-errors">
      <thead>
        <tr>
          <th />
          <th>{perspective ? 'You' : 'White'}</th>
          <th>{perspective ? 'Your opponent' : 'Black'}</th>
        </tr>
      </thead>
      <tbody>
        {ERROR_ROWS.map((row) => (
          <tr key={row.kind}>
            <td style={{ color: row.colour }}>{row.label}</td>
            <td>{count(summary, `${row.kind}_${mine}`)}</td>
            <td>{count(summary, `${row.kind}_${theirs}`)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

const KeyPositionsCard = memo(KeyPositions);

/** The half-move the board shows on the game's main line, or null off it (or without a game). */
const mainLineHalfMove = (s: { boardState: { pgn?: string | null; activeNodeId: number; activeMoveIndex: number } | null }) =>
  s.boardState?.pgn && s.boardState.activeNodeId === 0 ? s.boardState.activeMoveIndex + 1 : null;

function GameResultCards({
  result, withPgn, perspective, onPreviewFen,
}: { result: GameAnalysisResult; withPgn: boolean; perspective: Perspective; onPreviewFen?(fen: string | null): void }) {
  // Read alone, so that a step redraws the graph's marker and nothing else of the cards.
  const currentHalfMove = useAppStore(mainLineHalfMove);
  const moves = result.annotated_moves;
  const fenBefore = useCallback((halfMove: number) => moves.find((m) => m.half_move === halfMove)?.fen_before ?? null, [moves]);
  // Moves the board to the main-line position after `moveIndex` (−1: the start).
  const goTo = useCallback((moveIndex: number, fen: string | null) => {
    useAppStore.getState().settleMoveTree();
    const { boardState: board, navigateToMove } = useAppStore.getState();
    const point = board && mainLinePoint(board.moveTree, board.pgn, moveIndex, fen);
    if (point) navigateToMove(point.nodeId, point.moveIndex);
  }, []);
  const selectKeyPosition = useCallback(
    (h: number) => {
      onPreviewFen?.(null);
      goTo(h - 1, fenBefore(h + 1));
    },
    [onPreviewFen, goTo, fenBefore],
  );
  return (
    <>
      <section className="analysis-card">
        <h3 className="analysis-card__title">Game</h3>
        <ErrorTable summary={result.error_summary ?? {}} perspective={perspective} />
        <EvalGraph
          moves={moves}
          transitions={result.phase_transitions ?? undefined}
          currentHalfMove={currentHalfMove}
          onHover={withPgn ? (h) => onPreviewFen?.(h === null ? null : fenBefore(h)) : undefined}
          onSelect={withPgn ? (h) => goTo(h - 2, fenBefore(h)) : undefined}
        />
      </section>
      <KeyPositionsCard result={result} onPreviewFen={onPreviewFen} onSelect={selectKeyPosition} />
    </>
  );
}

function SummaryCards({ summary }: { summary: GameSummary }) {
  const white = summary.error_summary?.accuracy_score_white;
  const black = summary.error_summary?.accuracy_score_black;
  return (
    <>
      {summary.opening_name && (
        <section className="analysis-card">
          <h3 className="analysis-card__title">Opening</h3>
          <p className="game-opening">{summary.opening_name}</p>
        </section>
      )}
      {summary.error_summary && (
        <section className="analysis-card">
          <h3 className="analysis-card__title">Accuracy</h3>
          {typeof white === 'number' && <p className="game-accuracy">♙ White: {Math.round(white)}%</p>}
          {typeof black === 'number' && <p className="game-accuracy">♟ Black: {Math.round(black)}%</p>}
        </section>
      )}
    </>
  );
}

/** The game's progress indicator; its knight rests while the board is being stepped. */
function GameAnalyzingIndicator() {
  const fen = useAppStore((s) => s.boardState?.fen);
  return <AnalyzingIndicator size={120} label="Analyzing game…" holdStillOn={fen} />;
}

/** What the analysis of the session's game found, or how far it has got. */
export function GameSummaryPanel({ onPreviewFen, perspective = null }: GameSummaryPanelProps) {
  const { result, summary, readiness, pgn } = useAppStore(
    useShallow((s) => ({
      result: s.gameAnalysisResult,
      summary: s.gameSummary,
      readiness: s.gameAnalysisReadiness,
      pgn: s.boardState?.pgn,
    })),
  );
  const hasPgn = Boolean(pgn);
  // A position alone has no game to analyse: nothing is on its way.
  const hasMoves = useMemo(() => gameTextHasMoves(pgn), [pgn]);
  let content;
  if (result) {
    content = <GameResultCards result={result} withPgn={hasPgn} perspective={perspective} onPreviewFen={onPreviewFen} />;
  } else if (summary && (summary.opening_name || summary.error_summary)) {
    // A summary with nothing to show (no opening known yet, no accuracies) does not hide the progress below.
    content = <SummaryCards summary={summary} />;
  } else if (hasPgn && readiness === 'running') {
    content = <GameAnalyzingIndicator />;
  } else if (!hasPgn) {
    content = <p className="game-summary__note">Analyze a game (not just a position) to see game stats here.</p>;
  } else if (!hasMoves) {
    content = <p className="game-summary__note">No moves to review in this position.</p>;
  } else if (readiness === 'idle') {
    content = <p className="game-summary__note">Game analysis is processing — check back shortly.</p>;
  } else {
    content = null;
  }
  return <div className="analysis-cards game-summary">{content}</div>;
}
