import { memo, useMemo } from 'react';
import type { KeyPosition } from '../api/wire/analysis';
import { MoveCell } from './MoveCell';
import { useAnchor } from './useAnchor';
import { useMoveListView } from './moveListContext';
import { HiddenMoves } from './HiddenMoves';
import { drawnRange, linearEntries, type LinearEntry, type MoveRef } from './moveListModel';
import { VariationBlock } from './VariationBlock';

interface PairProps {
  number: string;
  white: MoveRef;
  black: MoveRef | null;
  keyMarks: ReadonlyMap<number, KeyPosition>;
}

const Pair = memo(function Pair({ number, white, black, keyMarks }: PairProps) {
  return (
    <span className="move-list-pair">
      <span className="move-list-number">{number}</span>
      <MoveCell move={white} mark={keyMarks.get(white.moveIndex + 1)} />
      {black && <MoveCell move={black} mark={keyMarks.get(black.moveIndex + 1)} />}
    </span>
  );
});

/** The root line as wrapped move pairs, each followed by its variations. */
export function MoveFlow() {
  const view = useMoveListView();
  const entries = useMemo(() => linearEntries(view.index), [view.index]);
  const pairs = useMemo(() => entries.filter((entry) => entry.kind === 'pair').length, [entries]);
  const { start, end } = drawnRange(pairs, useAnchor(view.index, pairs));
  const drawn = useMemo(() => entriesInRange(entries, start, end), [entries, start, end]);
  return (
    <div className="move-list-flow">
      <HiddenMoves count={start} side="earlier" />
      {drawn.map((entry) =>
        entry.kind === 'variation' ? (
          <VariationBlock node={entry.node} layout="linear" key={`v${entry.node.nodeId}`} />
        ) : (
          <Pair
            key={`p${entry.white.moveIndex}`}
            number={entry.number}
            white={entry.white}
            black={entry.black}
            keyMarks={view.keyMarks}
          />
        ),
      )}
      <HiddenMoves count={pairs - end} side="later" />
    </div>
  );
}

/** The entries from pair `start` up to pair `end`, with the variations that follow each pair (and lead the first). */
function entriesInRange(entries: readonly LinearEntry[], start: number, end: number): readonly LinearEntry[] {
  if (start === 0 && end >= entries.length) return entries;
  let pair = -1;
  return entries.filter((entry) => {
    if (entry.kind === 'pair') pair++;
    const at = Math.max(pair, 0);
    return at >= start && at < end;
  });
}
