import { useState } from 'react';
import type { GameAnalysisResult } from '../api/wire/analysis';
import { KeyPositionBadge } from '../board';
import { cleanKeyReason, describeKeyPosition, groupKeyPositions, keyMoveNumber } from './keyPositionText';
import './analysis.css';

export interface KeyPositionsProps {
  result: GameAnalysisResult;
  onPreviewFen?(fen: string | null): void;
  /** The half-move whose position after it should be shown on the board. */
  onSelect(halfMove: number): void;
}

/** The game's critical moments by phase; each opens to say why it matters. */
export function KeyPositions({ result, onPreviewFen, onSelect }: KeyPositionsProps) {
  const [open, setOpen] = useState<number | null>(null);
  const groups = groupKeyPositions(result.key_positions ?? [], result.annotated_moves);
  if (groups.length === 0) return null;
  return (
    <section className="analysis-card">
      <h3 className="analysis-card__title">Key Positions</h3>
      {groups.map((group, g) => (
        <div key={`${group.heading}-${g}`} className="key-positions__group">
          <h4 className="key-positions__heading">{group.heading}</h4>
          {group.entries.map(({ keyPosition: kp, phase }) => {
            const isOpen = open === kp.half_move;
            return (
              <div
                key={kp.half_move}
                className="key-position"
                onMouseEnter={() => onPreviewFen?.(kp.fen_before ?? null)}
                onMouseLeave={() => onPreviewFen?.(null)}
              >
                <div
                  className="key-position__row"
                  role="button"
                  tabIndex={0}
                  data-testid={`key-position-${kp.half_move}`}
                  onClick={() => onSelect(kp.half_move)}
                  onKeyDown={(e) => {
                    // Enter on the details toggle inside belongs to that button, as its click does.
                    if (e.key === 'Enter' && e.target === e.currentTarget) onSelect(kp.half_move);
                  }}
                >
                  <KeyPositionBadge axes={kp.axes} reason={kp.key_reason} />
                  <span className="key-position__number">{keyMoveNumber(kp.half_move)}</span>
                  <span className="key-position__move">
                    {kp.half_move % 2 === 0 ? '♟' : '♙'} {kp.move_san}
                  </span>
                  <button
                    type="button"
                    className="key-position__toggle"
                    aria-expanded={isOpen}
                    aria-label={isOpen ? 'Hide details' : 'Show details'}
                    onClick={(e) => {
                      e.stopPropagation();
                      setOpen(isOpen ? null : kp.half_move);
                    }}
                  >
                    {isOpen ? '▲' : '▼'}
                  </button>
                </div>
                {isOpen && (
                  <div className="key-position__details">
                    {phase && <span className="key-position__phase">{phase}</span>}
                    <p className="key-position__summary">{describeKeyPosition(kp.axes, kp.key_reason)}</p>
                    <p className="key-position__reason">{cleanKeyReason(kp.key_reason)}</p>
                  </div>
                )}
              </div>
            );
          })}
        </div>
      ))}
    </section>
  );
}
