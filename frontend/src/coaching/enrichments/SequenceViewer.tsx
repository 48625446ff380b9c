import './enrichments.css';
import { memo, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent } from 'react';
import { BoardView, useFrameTurn } from '../../board';
import { EMPTY_MOVE_TREE, START_FEN, findPosition, rootFenFromPgn } from '../../chess';
import { useAppStore, type Orientation } from '../../store';
import type { Arrow, FollowupEnrichment, SequenceEnrichment } from '../tags';
import { CheckerIcon } from './CheckerIcon';
import { lineColour, replayLine, type SequenceStep } from './sequencePositions';

/** A drag at least this long moves one step. */
const SWIPE_PX = 30;

export interface SequenceViewerProps {
  sequence: SequenceEnrichment;
  fallbackFen: string;
  orientation: Orientation;
  /** Follow-up questions that belong to this sequence, shown at their step. */
  followups?: readonly FollowupEnrichment[];
}

const NO_FOLLOWUPS: readonly FollowupEnrichment[] = [];

function defaultLine(sequence: SequenceEnrichment): number {
  return Math.max(0, sequence.lines.findIndex((line) => line.isDefault));
}

// A streamed answer that ends is read once more as a whole, which makes new records of the
// same sequences: a viewer showing equal lines is left as it is drawn.
const sameSequence = (a: SequenceEnrichment, b: SequenceEnrichment) =>
  a === b || (a.id === b.id && a.startFen === b.startFen && a.detached === b.detached && JSON.stringify(a.lines) === JSON.stringify(b.lines));

const sameViewer = (a: SequenceViewerProps, b: SequenceViewerProps) =>
  sameSequence(a.sequence, b.sequence) &&
  a.fallbackFen === b.fallbackFen &&
  a.orientation === b.orientation &&
  (a.followups === b.followups || (!a.followups?.length && !b.followups?.length));

/** A small board that steps through the lines of a sequence. */
export const SequenceViewer = memo(function SequenceViewer({ sequence, fallbackFen, orientation, followups = NO_FOLLOWUPS }: SequenceViewerProps) {
  const [lineIndex, setLineIndex] = useState(() => defaultLine(sequence));
  const [step, setStep] = useState(0);
  const [dragOffset, setDragOffset] = useState(0);
  const [animating, setAnimating] = useState(false);
  const [dragStart, setDragStart] = useState<number | null>(null);
  // The current board is drawn in its turn among the page's boards. Its neighbours are seen
  // only while the strip is dragged; they follow once the pointer first comes near.
  // The strip's boards are drawn at the width of its window, measured once here for all three.
  const stripWindow = useRef<HTMLDivElement>(null);
  const [boardWidth, setBoardWidth] = useState<number | undefined>(undefined);
  useLayoutEffect(() => {
    const frame = stripWindow.current;
    if (!frame || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      if (frame.clientWidth > 0) setBoardWidth(frame.clientWidth);
    });
    observer.observe(frame);
    return () => observer.disconnect();
  }, []);
  // Without a size observer the boards measure themselves.
  const sized = boardWidth !== undefined || typeof ResizeObserver === 'undefined';
  const boardDrawn = useFrameTurn(sized);
  const [neighboursWanted, setNeighboursWanted] = useState(false);
  const neighboursDrawn = useFrameTurn(neighboursWanted && boardDrawn);
  const drawNeighbours = () => {
    if (!neighboursWanted) setNeighboursWanted(true);
  };

  const line = sequence.lines[lineIndex] ?? sequence.lines[0];
  const startFen = sequence.startFen || fallbackFen || START_FEN;
  const positions = useMemo(() => replayLine(startFen, line?.movesUci ?? []), [startFen, line]);
  const stepCount = positions.length - 1;
  const current = positions[Math.min(step, stepCount)];
  const sanText = current.san ?? 'start';

  const goTo = (target: number) => setStep(Math.max(0, Math.min(stepCount, target)));

  // The distance is read from the releasing event itself, not from the last move drawn.
  const endDrag = (event: MouseEvent) => {
    if (dragStart === null) return;
    const distance = event.clientX - dragStart;
    setDragStart(null);
    if (distance <= -SWIPE_PX) goTo(step + 1);
    else if (distance >= SWIPE_PX) goTo(step - 1);
    setDragOffset(0);
    setAnimating(true);
  };

  const onMouseDown = (event: MouseEvent) => {
    drawNeighbours();
    if ((event.target as Element).closest('button')) return;
    setDragStart(event.clientX);
    setAnimating(false);
  };

  const jump = () => {
    useAppStore.getState().settleMoveTree();
    const { boardState, navigateToMove, setBoardState } = useAppStore.getState();
    if (!boardState) return;
    const point = boardState.moveTree ? findPosition(boardState.moveTree, current.fen, rootFenFromPgn(boardState.pgn)) : null;
    if (point) navigateToMove(point.nodeId, point.moveIndex);
    else setBoardState({ fen: current.fen, moveTree: boardState.moveTree, activeNodeId: 0, activeMoveIndex: 0, orientation });
  };

  const ask = () => {
    const { setBoardState, populateInputWithQuestion } = useAppStore.getState();
    setBoardState({ fen: current.fen, moveTree: EMPTY_MOVE_TREE, activeNodeId: 0, activeMoveIndex: 0, orientation });
    populateInputWithQuestion('');
  };

  const annotations = line?.annotations ?? [];
  const hasAnnotations = annotations.some((text) => text.trim() !== '');
  const stepFollowups = followups.filter((followup) => followup.seqMoveIndex === step);

  return (
    <div
      className={dragStart !== null ? 'sequence-viewer sequence-viewer--dragging' : 'sequence-viewer'}
      data-testid="sequence-viewer"
      onMouseDown={onMouseDown}
      onMouseEnter={drawNeighbours}
      onMouseMove={(event) => dragStart !== null && setDragOffset(event.clientX - dragStart)}
      onMouseUp={endDrag}
      onMouseLeave={endDrag}
    >
      {sequence.lines.length > 1 && (
        <div className="sequence-tabs" role="tablist">
          {sequence.lines.map((option, i) => (
            <button
              key={i}
              type="button"
              role="tab"
              aria-selected={i === lineIndex}
              className={i === lineIndex ? 'sequence-tab sequence-tab--selected' : 'sequence-tab'}
              style={{ '--line-colour': lineColour(option.lineType) } as CSSProperties}
              title={option.label}
              onClick={() => {
                setLineIndex(i);
                setStep(0);
              }}
            >
              {option.label}
            </button>
          ))}
        </div>
      )}
      <div className="sequence-header">
        <span className="sequence-header__label">{sequence.lines.length === 1 ? line.label : ''}</span>
        <button type="button" className="sequence-icon-btn" title="Jump to this position on the main board" onClick={jump}>
          <CheckerIcon size={10} />
        </button>
        <span className="sequence-header__badge">{step === 0 ? `${stepCount} steps` : `${step} / ${stepCount}`}</span>
      </div>
      <div className="sequence-controls">
        <button type="button" className="sequence-step-btn" aria-label="Previous move" disabled={step === 0} onClick={() => goTo(step - 1)}>
          ◀
        </button>
        <span className="sequence-controls__san">{sanText}</span>
        <button type="button" className="sequence-step-btn" aria-label="Next move" disabled={step >= stepCount} onClick={() => goTo(step + 1)}>
          ▶
        </button>
        {!sequence.detached && (
          <>
            <span className="sequence-controls__divider" />
            <button type="button" className="sequence-step-btn" title={`Ask about this position (${sanText})`} onClick={ask}>
              💬
            </button>
          </>
        )}
      </div>
      <div className="sequence-board-box">
        {hasAnnotations && <AnnotationStrip annotations={annotations} steps={stepCount} step={step} />}
        <div className="sequence-strip-window" ref={stripWindow}>
          <div
            className="sequence-strip"
            style={{
              transform: `translateX(calc(-100% / 3 + ${dragOffset}px))`,
              transition: animating ? 'transform 0.18s ease-out' : 'none',
            }}
            onTransitionEnd={() => setAnimating(false)}
          >
            {[step - 1, step, step + 1].map((index) => (
              <StripBoard
                key={index}
                position={positions[index]}
                arrows={line?.arrows?.[index - 1]}
                orientation={orientation}
                waiting={index === step ? !boardDrawn : !neighboursDrawn}
                boardWidth={boardWidth}
              />
            ))}
          </div>
        </div>
      </div>
      {positions.length > 1 && (
        <div className="sequence-dots">
          {positions.map((_, i) => (
            <button
              key={i}
              type="button"
              className={i === step ? 'sequence-dot sequence-dot--current' : i < step ? 'sequence-dot sequence-dot--passed' : 'sequence-dot'}
              title={i === 0 ? 'Start' : `Step ${i}`}
              onClick={() => goTo(i)}
            />
          ))}
        </div>
      )}
      {stepFollowups.flatMap((followup) =>
        followup.questions.map((question) => (
          <button
            key={`${followup.id}-${question}`}
            type="button"
            className="sequence-followup"
            title={question}
            onClick={() => useAppStore.getState().populateInputWithQuestion(question, current.fen)}
          >
            💬 {question}
          </button>
        )),
      )}
    </div>
  );
}, sameViewer);

interface StripBoardProps {
  position?: SequenceStep;
  arrows?: Arrow[];
  orientation: Orientation;
  /** Not drawn yet: holds the board's place, out of sight beside the current one. */
  waiting: boolean;
  boardWidth?: number;
}

function StripBoard({ position, arrows, orientation, waiting, boardWidth }: StripBoardProps) {
  if (!position || waiting) return <div className="sequence-strip__board sequence-strip__board--empty" />;
  return (
    <div className="sequence-strip__board">
      <BoardView fen={position.fen} orientation={orientation} arrows={arrows} lastMove={position.lastMove} showNav={false} showNotation={false} boardMaxWidth={Infinity} boardWidth={boardWidth} />
    </div>
  );
}

/**
 * The text above the board: the hint at the start, then each step's annotation. Every step's
 * text is laid in the same place and only the current one shown, so the strip is as tall as
 * the longest at every step and the board below never moves while stepping.
 */
function AnnotationStrip({ annotations, steps, step }: { annotations: readonly string[]; steps: number; step: number }) {
  const texts = Array.from({ length: steps + 1 }, (_, i) => (i === 0 ? null : (annotations[i - 1]?.trim() ?? '')));
  return (
    <div className="sequence-annotation">
      {texts.map((text, i) => (
        <div key={i} className="sequence-annotation__text" data-current={i === step} aria-hidden={i !== step}>
          {text ?? <span className="sequence-annotation__hint">Step through for a move-by-move breakdown</span>}
        </div>
      ))}
    </div>
  );
}
