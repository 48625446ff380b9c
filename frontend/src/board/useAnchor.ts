import { useCallback } from 'react';
import { useAppStore } from '../store';
import { activePoint } from './moveListContext';
import { anchorGroup, MAX_DRAWN_GROUPS, type TreeIndex } from './moveListModel';

/**
 * The root-line group a window of an extremely long line centres on, following the board's
 * point. A line short enough to draw whole does not follow the board at all, so a step redraws
 * nothing that uses it.
 */
export function useAnchor(index: TreeIndex, groups: number): number {
  const whole = groups <= MAX_DRAWN_GROUPS;
  const anchor = useCallback(
    (state: ReturnType<typeof useAppStore.getState>) => {
      if (whole) return 0;
      const point = activePoint(state);
      return anchorGroup(index, point.nodeId, point.moveIndex);
    },
    [index, whole],
  );
  return useAppStore(anchor);
}
