// Geometry of the evaluation graph in a 100 × 60 drawing space, White's advantage upwards.
import type { AnnotatedMove } from '../api/wire/analysis';

export const GRAPH_WIDTH = 100;
export const GRAPH_HEIGHT = 60;
export const GRAPH_MIDDLE = 30;
const CLAMP_CP = 600;
export const MIN_GRAPH_POINTS = 3;

export interface GraphPoint {
  x: number;
  y: number;
  halfMove: number;
  quality: string;
}

/** The evaluated moves as points; fewer than MIN_GRAPH_POINTS means there is no graph yet. */
export function graphPoints(moves: readonly AnnotatedMove[]): GraphPoint[] {
  const evaluated = moves
    .filter((m) => typeof m.eval_before_cp === 'number' && Number.isFinite(m.eval_before_cp))
    .sort((a, b) => a.half_move - b.half_move);
  const n = evaluated.length;
  return evaluated.map((m, i) => {
    const cp = Math.max(-CLAMP_CP, Math.min(CLAMP_CP, m.eval_before_cp as number));
    return {
      x: n > 1 ? (i / (n - 1)) * GRAPH_WIDTH : 0,
      y: GRAPH_MIDDLE - (cp / CLAMP_CP) * GRAPH_MIDDLE,
      halfMove: m.half_move,
      quality: m.move_quality,
    };
  });
}

/** Where each phase begins: the x of its first point, kept only strictly inside the graph. */
export function phaseLines(points: readonly GraphPoint[], transitions: readonly { half_move: number }[]): number[] {
  return transitions
    .map((t) => points.find((p) => p.halfMove >= t.half_move)?.x)
    .filter((x): x is number => x !== undefined && x > 0 && x < GRAPH_WIDTH);
}

/** The index of the point under a horizontal pointer fraction (0 at the left edge). */
export function pointAtFraction(fraction: number, count: number): number {
  if (count <= 0 || !Number.isFinite(fraction)) return 0;
  return Math.max(0, Math.min(count - 1, Math.round(fraction * (count - 1))));
}

/** The area between the curve and the middle line, as one polygon's points. */
export function areaPolygon(points: readonly GraphPoint[]): string {
  return [`0,${GRAPH_MIDDLE}`, ...points.map((p) => `${p.x},${p.y}`), `${GRAPH_WIDTH},${GRAPH_MIDDLE}`].join(' ');
}
