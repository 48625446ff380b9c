import { memo, useMemo } from 'react';
import type { KeyPosition } from '../api/wire/analysis';
import { MoveCell } from './MoveCell';
import { useAnchor } from './useAnchor';
import { useMoveListView } from './moveListContext';
import { HiddenMoves } from './HiddenMoves';
import { drawnRange, gridGroups, splitColumns, type GridGroup, type MoveRef } from './moveListModel';
import { VariationBlock } from './VariationBlock';

interface GroupProps {
  entries: GridGroup;
  keyMarks: ReadonlyMap<number, KeyPosition>;
}

function Cell({ move, keyMarks }: { move: MoveRef | null } & Omit<GroupProps, 'entries'>) {
  return <span className="move-list-cell">{move && <MoveCell move={move} mark={keyMarks.get(move.moveIndex + 1)} />}</span>;
}

/** One move number's rows; a step redraws none of them, only the cells whose active state changed. */
const Group = memo(function Group({ entries, keyMarks }: GroupProps) {
  return (
    <>
      {entries.map((entry) =>
        entry.kind === 'variation' ? (
          <VariationBlock node={entry.node} layout="two-column" key={`v${entry.node.nodeId}`} />
        ) : (
          <div className="move-grid-row move-list-row" key={`r${(entry.white ?? entry.black)!.moveIndex}`}>
            <span className="move-list-number">{entry.number}</span>
            <Cell move={entry.white} keyMarks={keyMarks} />
            <Cell move={entry.black} keyMarks={keyMarks} />
          </div>
        ),
      )}
    </>
  );
});

/** The root line in rows of number, White, Black, split into `columns` columns when there is room. */
export function MoveGrid({ columns }: { columns: number }) {
  const view = useMoveListView();
  const groups = useMemo(() => gridGroups(view.index), [view.index]);
  const { start, end } = drawnRange(groups.length, useAnchor(view.index, groups.length));
  const drawn = useMemo(() => groups.slice(start, end), [groups, start, end]);
  const split = useMemo(() => splitColumns(drawn, columns), [drawn, columns]);
  let g = start;
  return (
    <div className="move-list-columns">
      {split.map((column, c) => (
        <div className="move-list-column" key={c}>
          {columns > 1 && (
            <div className="move-grid-row move-list-header">
              <span />
              <span>White</span>
              <span>Black</span>
            </div>
          )}
          {c === 0 && <HiddenMoves count={start} side="earlier" />}
          {column.map((entries) => {
            const at = g++;
            return <Group entries={entries} keyMarks={view.keyMarks} key={at} />;
          })}
          {c === split.length - 1 && <HiddenMoves count={groups.length - end} side="later" />}
        </div>
      ))}
    </div>
  );
}
