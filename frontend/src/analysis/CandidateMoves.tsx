import { useEffect, useMemo, useRef } from 'react';
import type { AnnotatedMove, StockfishResult } from '../api/wire/analysis';
import { fenKey } from '../chess';
import { candidateRows } from './candidates';
import './analysis.css';

export interface CandidateMovesProps {
  result: StockfishResult | null;
  fen: string;
  pgn?: string | null;
  /** The game's evaluated moves, for the score of the move played. */
  annotatedMoves?: readonly AnnotatedMove[];
  onPlayMove(san: string): void;
  onAsk(question: string): void;
  onHoverMove?(uci: string | null): void;
}

/** The engine's best moves here, each playable, with the game's own move beside them. */
export function CandidateMoves({ result, fen, pgn, annotatedMoves, onPlayMove, onAsk, onHoverMove }: CandidateMovesProps) {
  // A result computed for another position is never listed as this one's.
  const shown = result !== null && result.lines.length > 0 && fenKey(result.computed_for_fen) === fenKey(fen);
  // Finding the game's move replays the game: done again only when the inputs change.
  const rows = useMemo(
    () => (shown && result ? candidateRows(result, fen, pgn, annotatedMoves) : []),
    [shown, result, fen, pgn, annotatedMoves],
  );
  // The move under the pointer, as last reported. A row that goes away under the pointer (a new
  // result, another position, the list gone) never reports leaving, so its arrow is taken back here.
  const hovered = useRef<string | null>(null);
  const report = useRef(onHoverMove);
  report.current = onHoverMove;
  const hover = (uci: string | null) => {
    hovered.current = uci;
    report.current?.(uci);
  };
  useEffect(() => {
    if (hovered.current !== null && !rows.some((row) => row.uci === hovered.current)) hover(null);
  }, [rows]);
  useEffect(
    () => () => {
      if (hovered.current !== null) report.current?.(null);
    },
    [],
  );
  if (!shown) return null;
  const play = (san: string) => {
    hover(null);
    onPlayMove(san);
  };
  return (
    <div className="candidate-moves">
      {rows.map((row) => (
        <div
          key={`${row.uci ?? row.san}${row.extra ? '-played' : ''}`}
          className={`candidate-row${row.played && !row.extra ? ' candidate-row--played' : ''}${row.extra ? ' candidate-row--extra' : ''}`}
          role="button"
          tabIndex={0}
          onClick={() => play(row.san)}
          onKeyDown={(e) => {
            // Enter on "Ask" inside belongs to that button: it asks about the move without playing it.
            if (e.key === 'Enter' && e.target === e.currentTarget) play(row.san);
          }}
          onMouseEnter={() => hover(row.uci)}
          onMouseLeave={() => hover(null)}
        >
          <div className="candidate-row__main">
            <span className="candidate-row__san">{row.san}</span>
            {row.played && <span className="candidate-row__played" title="Played in game" />}
            <div className="candidate-row__track">
              <div
                className={`candidate-row__bar${row.best ? ' candidate-row__bar--best' : ''}`}
                style={{ width: `${row.barWidth}%` }}
              />
            </div>
            <span className={`candidate-row__score${row.extra ? ' candidate-row__score--info' : ''}`}>{row.score}</span>
            <button
              type="button"
              className="candidate-row__ask"
              title="Ask coach about this move"
              onClick={(e) => {
                e.stopPropagation();
                onAsk(`What are the ideas behind the move ${row.san}?`);
              }}
            >
              Ask
            </button>
          </div>
          {row.continuation && <div className="candidate-row__continuation">{row.continuation}</div>}
        </div>
      ))}
    </div>
  );
}
