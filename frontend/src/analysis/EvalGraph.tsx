import { useMemo, useRef, useState } from 'react';
import type { AnnotatedMove } from '../api/wire/analysis';
import {
  areaPolygon, GRAPH_HEIGHT, GRAPH_MIDDLE, GRAPH_WIDTH, graphPoints, MIN_GRAPH_POINTS, phaseLines, pointAtFraction,
} from './graphGeometry';
import './analysis.css';

export interface EvalGraphProps {
  moves: readonly AnnotatedMove[];
  transitions?: readonly { half_move: number }[];
  currentHalfMove?: number | null;
  onHover?(halfMove: number | null): void;
  onSelect?(halfMove: number): void;
}

const NO_TRANSITIONS: readonly { half_move: number }[] = [];
const QUALITY_DOT: Record<string, string> = { blunder: '#e53935', mistake: '#f5a623' };

/** The evaluation over the whole game; pointing at it picks a move. */
export function EvalGraph({ moves, transitions = NO_TRANSITIONS, currentHalfMove = null, onHover, onSelect }: EvalGraphProps) {
  const [hovered, setHovered] = useState<number | null>(null);
  const frame = useRef<HTMLDivElement>(null);
  const points = useMemo(() => graphPoints(moves), [moves]);
  // The curve and its marks change only with the game: a step moves the marker alone.
  const drawing = useMemo(() => {
    const polygon = areaPolygon(points);
    return (
      <>
        <polygon points={polygon} className="eval-graph__area eval-graph__area--white" clipPath="url(#eval-graph-upper)" />
        <polygon points={polygon} className="eval-graph__area eval-graph__area--black" clipPath="url(#eval-graph-lower)" />
        <line x1="0" y1={GRAPH_MIDDLE} x2={GRAPH_WIDTH} y2={GRAPH_MIDDLE} className="eval-graph__middle" strokeWidth={0.5} />
        {phaseLines(points, transitions).map((x) => (
          <line key={x} x1={x} y1="0" x2={x} y2={GRAPH_HEIGHT} className="eval-graph__phase" strokeWidth={0.5} strokeDasharray="2 2" opacity={0.5} />
        ))}
        <polyline points={points.map((p) => `${p.x},${p.y}`).join(' ')} fill="none" className="eval-graph__curve" strokeWidth={0.8} />
        {points.map((p) =>
          QUALITY_DOT[p.quality] ? <circle key={p.halfMove} cx={p.x} cy={p.y} r={1.5} fill={QUALITY_DOT[p.quality]} /> : null,
        )}
      </>
    );
  }, [points, transitions]);
  if (points.length < MIN_GRAPH_POINTS) return <p className="eval-graph__empty">Eval graph loads after analysis</p>;

  const indexAt = (clientX: number) => {
    const rect = frame.current?.getBoundingClientRect();
    const fraction = rect && rect.width > 0 ? (clientX - rect.left) / rect.width : 0;
    return pointAtFraction(fraction, points.length);
  };
  const current = points.find((p) => p.halfMove === currentHalfMove);
  const pointed = hovered === null ? null : points[hovered];

  return (
    <div
      ref={frame}
      className={`eval-graph${onHover ? ' eval-graph--pointer' : ''}`}
      data-testid="eval-graph"
      onMouseMove={(e) => {
        const index = indexAt(e.clientX);
        if (index !== hovered) {
          setHovered(index);
          onHover?.(points[index].halfMove);
        }
      }}
      onMouseLeave={() => {
        setHovered(null);
        onHover?.(null);
      }}
      onClick={(e) => onSelect?.(points[indexAt(e.clientX)].halfMove)}
    >
      <svg viewBox={`0 0 ${GRAPH_WIDTH} ${GRAPH_HEIGHT}`} preserveAspectRatio="none" width="100%" height="56">
        <defs>
          <clipPath id="eval-graph-upper">
            <rect x="0" y="0" width={GRAPH_WIDTH} height={GRAPH_MIDDLE} />
          </clipPath>
          <clipPath id="eval-graph-lower">
            <rect x="0" y={GRAPH_MIDDLE} width={GRAPH_WIDTH} height={GRAPH_HEIGHT - GRAPH_MIDDLE} />
          </clipPath>
        </defs>
        {drawing}
        {current && (
          // Moved as one group: a step repaints one narrow strip of the graph, not a line and a
          // dot apart, which with the board's own changes made the page repaint everything
          // between the graph and the board.
          <g data-testid="eval-graph-current" transform={`translate(${current.x} 0)`}>
            <line x1={0} y1="0" x2={0} y2={GRAPH_HEIGHT} stroke="#5fa8ff" strokeWidth={0.7} opacity={0.9} />
            <circle cx={0} cy={current.y} r={1.8} fill="#5fa8ff" />
          </g>
        )}
        {pointed && (
          <g>
            <line x1={pointed.x} y1="0" x2={pointed.x} y2={GRAPH_HEIGHT} stroke="#fff" strokeOpacity={0.7} strokeWidth={0.6} />
            <circle cx={pointed.x} cy={pointed.y} r={2} fill="#fff" />
          </g>
        )}
      </svg>
    </div>
  );
}
