import { useEffect, useState } from 'react';
import './analysis.css';

const JUMPS: readonly (readonly [number, number])[] = [
  [2, 1], [2, -1], [-2, 1], [-2, -1], [1, 2], [1, -2], [-1, 2], [-1, -2],
];
const SQUARES = 4;
const HOP_MS = 700;
/** How long the knight holds still after the last change of `holdStillOn`. */
export const HOLD_STILL_MS = 600;

/** The squares a knight on (col, row) can reach on the 4 × 4 board. */
export function knightTargets(col: number, row: number): [number, number][] {
  return JUMPS.map(([dc, dr]): [number, number] => [col + dc, row + dr]).filter(
    ([c, r]) => c >= 0 && c < SQUARES && r >= 0 && r < SQUARES,
  );
}

export interface AnalyzingIndicatorProps {
  size?: number;
  label?: string;
  /**
   * A value whose every change makes the knight hold still for a moment (the board's position: the
   * knight rests while the user steps through the moves). On the CPU drawing a knight that moves
   * in the frame of a step makes the page repaint the whole area between it and the board.
   */
  holdStillOn?: unknown;
}

/** True from a change of `key` until `HOLD_STILL_MS` after its last change; set in that same render. */
function useHeldStill(key: unknown): boolean {
  const [seen, setSeen] = useState(key);
  const [still, setStill] = useState(false);
  if (!Object.is(seen, key)) {
    setSeen(key);
    setStill(true);
  }
  useEffect(() => {
    if (!still) return;
    const timer = setTimeout(() => setStill(false), HOLD_STILL_MS);
    return () => clearTimeout(timer);
  }, [still, seen]);
  return still;
}

/** A knight hopping on a small board while analysis runs. */
export function AnalyzingIndicator({ size = 120, label = 'Analyzing position…', holdStillOn }: AnalyzingIndicatorProps) {
  const [[col, row], setSquare] = useState<[number, number]>([1, 0]);
  const still = useHeldStill(holdStillOn);
  useEffect(() => {
    if (still) return;
    const timer = setInterval(() => {
      setSquare(([c, r]) => {
        const targets = knightTargets(c, r);
        return targets[Math.floor(Math.random() * targets.length)];
      });
    }, HOP_MS);
    return () => clearInterval(timer);
  }, [still]);
  const cell = size / SQUARES;
  return (
    <div className={still ? 'analyzing-indicator analyzing-indicator--still' : 'analyzing-indicator'} role="status">
      <div className="analyzing-indicator__board" style={{ width: size, height: size }}>
        {Array.from({ length: SQUARES * SQUARES }, (_, i) => (
          <span
            key={i}
            className={(Math.floor(i / SQUARES) + (i % SQUARES)) % 2 === 0 ? 'analyzing-indicator__sq--light' : 'analyzing-indicator__sq--dark'}
            style={{ width: cell, height: cell }}
          />
        ))}
        <span
          className="analyzing-indicator__knight"
          style={{ width: cell, height: cell, fontSize: cell * 0.8, transform: `translate(${col * cell}px, ${row * cell}px)` }}
        >
          ♞
        </span>
      </div>
      <div className="analyzing-indicator__label">{label}</div>
    </div>
  );
}
