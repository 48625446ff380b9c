import { Fragment, memo, useMemo } from 'react';
import type { MoveTreeNode } from '../chess';
import { MoveCell } from './MoveCell';
import { useMoveListView } from './moveListContext';
import { inlineItems } from './moveListModel';

/** A variation's moves flowing inline, with its own variations in parentheses at any depth. */
export const MoveLine = memo(function MoveLine({ node }: { node: MoveTreeNode }) {
  const view = useMoveListView();
  const items = useMemo(() => inlineItems(view.index, node), [view.index, node]);
  return (
    <>
      {items.map((item, i) => (
        // The blank between items is where a long line may wrap.
        <Fragment key={item.kind === 'move' ? `m${item.move.moveIndex}` : `v${item.node.nodeId}`}>
          {i > 0 && ' '}
          {item.kind === 'move' ? (
            <span className="move-list-inline">
              {item.number && <span className="move-list-number">{item.number}</span>}
              <MoveCell move={item.move} />
            </span>
          ) : (
            <span className="move-list-paren">
              {'( '}
              <MoveLine node={item.node} />
              {' )'}
            </span>
          )}
        </Fragment>
      ))}
    </>
  );
});
