import { memo } from 'react';
import type { MoveTreeNode } from '../chess';
import { useIsChosen } from './continuationChoice';
import { useMoveListView } from './moveListContext';
import { moveNumber } from './navigation';
import { MoveLine } from './MoveLine';
import type { MoveListLayout } from './types';

interface Props {
  node: MoveTreeNode;
  layout: MoveListLayout;
}

/** A variation of the root line: an indented block that folds to a one-move summary. */
export const VariationBlock = memo(function VariationBlock({ node, layout }: Props) {
  const view = useMoveListView();
  const collapsed = view.collapsed.has(node.nodeId);
  const grid = layout !== 'linear';
  const ply = view.index.base.get(node.nodeId) ?? node.edgeNodeIndex;
  const white = ply % 2 === 0;
  const more = node.moves.length > 1;
  const expand = () => view.toggle(node.nodeId);
  // A folded variation chosen with ↑ / ↓ shows the choice on its summary.
  const chosen = useIsChosen(node.nodeId, 0);

  const block = (
    <div className="move-list-variation" data-variation={node.nodeId}>
      {collapsed ? (
        <div className="move-list-variation-row">
          <button type="button" className="move-list-toggle" title="Expand variation" onClick={expand}>
            ▶
          </button>
          <span className={chosen ? 'move-list-summary move-list-move--chosen' : 'move-list-summary'} role="button" onClick={expand}>
            {grid ? (
              `${moveNumber(ply)}${white ? '.' : '…'} ${String(node.moves[0])}${more ? ' …' : ''}`
            ) : (
              <>
                {`${moveNumber(ply)}${white ? '.' : '...'} `}
                <span className="move-list-summary-move">{String(node.moves[0])}</span>
                {more && '…'}
              </>
            )}
          </span>
        </div>
      ) : (
        <>
          <button type="button" className="move-list-toggle" title="Collapse variation" onClick={expand}>
            ▼
          </button>
          <div className="move-list-variation-moves">
            <MoveLine node={node} />
          </div>
        </>
      )}
    </div>
  );
  return grid ? <div className="move-list-band">{block}</div> : block;
});
