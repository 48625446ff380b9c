import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { positionAt, rootFenFromPgn } from '../chess';
import { useAppStore } from '../store';
import { hoverIntent } from './hoverIntent';
import { errorKeyPositions } from './keyPositions';
import { MoveContextMenu, type MoveMenuTarget } from './MoveContextMenu';
import { MoveFlow } from './MoveFlow';
import { MoveGrid } from './MoveGrid';
import { MoveHandlersContext, MoveListViewContext, type MoveHandlers, type MoveListView } from './moveListContext';
import { indexTree } from './moveListModel';
import type { MoveListProps } from './types';
import { useColumnCount } from './useColumnCount';
import { EMPTY_MEMORY, rememberVariations, toggleVariation } from './variationMemory';
import './MoveList.css';

/** The coach board's moves with all their variations; see `MoveListProps`. */
export function MoveList({ layout = 'two-column', onHoverFen }: MoveListProps) {
  // Only what the list's structure depends on: a step along a line changes none of it, and the
  // cells read the board's point themselves.
  const tree = useAppStore((s) => s.boardState?.moveTree ?? null);
  const activeNodeId = useAppStore((s) => s.boardState?.activeNodeId ?? 0);
  const atStart = useAppStore((s) => (s.boardState?.activeMoveIndex ?? 0) < 1);
  const keyPositions = useAppStore((s) => s.gameAnalysisResult?.key_positions);

  const index = useMemo(() => (tree ? indexTree(tree) : null), [tree]);
  const [memory, setMemory] = useState(EMPTY_MEMORY);
  const remembered = rememberVariations(memory, tree, index, activeNodeId);
  // Adjusting state while drawing: a new variation is folded before it is ever painted.
  if (remembered !== memory) setMemory(remembered);
  const toggle = useCallback((nodeId: number) => setMemory((m) => toggleVariation(m, nodeId)), []);

  const keyMarks = useMemo(() => errorKeyPositions(keyPositions), [keyPositions]);
  useKeyPositionLog(keyPositions, keyMarks, index);

  const [menu, setMenu] = useState<MoveMenuTarget | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const hoverFen = useRef(onHoverFen);
  hoverFen.current = onHoverFen;
  // The position is worked out only once the pointer rests on a move.
  const hover = useMemo(
    () =>
      hoverIntent<{ nodeId: number; moveIndex: number }>((move) => {
        if (!move) return hoverFen.current?.(null);
        const current = useAppStore.getState().boardState;
        if (!current?.moveTree || !hoverFen.current) return;
        try {
          hoverFen.current(positionAt(current.moveTree, move.nodeId, move.moveIndex, rootFenFromPgn(current.pgn)));
        } catch {
          // No preview for a tree whose root position cannot be loaded.
        }
      }),
    [],
  );
  useEffect(() => () => hover.cancel(), [hover]);
  const handlers = useMemo<MoveHandlers>(
    () => ({
      enter: (move) => hover.enter(move),
      leave: () => hover.leave(),
      click: (move) => {
        // A click is not a rest: a preview on its way is dropped, a shown one goes with the step.
        hover.cancel();
        useAppStore.getState().navigateToMove(move.nodeId, move.moveIndex);
      },
      menu(event, move) {
        event.preventDefault();
        setMenu({ nodeId: move.nodeId, moveIndex: move.moveIndex, x: event.clientX, y: event.clientY, onRootLine: move.nodeId === 0 });
      },
      menuBelow(cell, move) {
        const { left, bottom } = cell.getBoundingClientRect();
        setMenu({ nodeId: move.nodeId, moveIndex: move.moveIndex, x: left, y: bottom, onRootLine: move.nodeId === 0 });
      },
    }),
    [hover],
  );

  const [columnsRef, columns] = useColumnCount();
  const list = useRef<HTMLDivElement | null>(null);
  const listRef = useCallback(
    (element: HTMLDivElement | null) => {
      list.current = element;
      if (layout !== 'linear') columnsRef(element);
    },
    [layout, columnsRef],
  );
  const view = useMemo<MoveListView | null>(
    () =>
      index && {
        index,
        collapsed: remembered.collapsed,
        toggle,
        keyMarks,
      },
    [index, remembered.collapsed, toggle, keyMarks],
  );

  if (!view || !index?.root || index.root.moves.length === 0) return null;
  return (
    <MoveHandlersContext.Provider value={handlers}>
      <MoveListViewContext.Provider value={view}>
        <div
          ref={listRef}
          className={layout === 'linear' ? 'move-list move-list--linear' : 'move-list move-list--grid'}
          data-testid="move-list"
          // At the start no move is active to take the focus: the list itself is the Tab stop.
          tabIndex={atStart ? 0 : undefined}
          aria-label="Moves"
          // A workspace opened from the keyboard hands the focus to its moves.
          data-landing
          onContextMenu={(event) => event.preventDefault()}
        >
          {layout === 'linear' ? <MoveFlow /> : columns !== null && <MoveGrid columns={columns} />}
        </div>
        {menu && (
          <MoveContextMenu
            target={menu}
            onClose={closeMenu}
            returnFocus={() => list.current?.querySelector<HTMLElement>('.move-list-move.active') ?? list.current}
            onDeleteFromHere={() => useAppStore.getState().deleteMoveFromHere(menu.nodeId, menu.moveIndex)}
            onDeleteVariation={() => useAppStore.getState().deleteMoveVariation(menu.nodeId)}
            onMakeMainLine={() => useAppStore.getState().promoteToMainLine(menu.nodeId)}
          />
        )}
      </MoveListViewContext.Provider>
    </MoveHandlersContext.Provider>
  );
}

/** Diagnostic lines in the web view's console whenever the game analysis' key positions change. */
function useKeyPositionLog(
  keyPositions: unknown,
  keyMarks: ReadonlyMap<number, unknown>,
  index: ReturnType<typeof indexTree> | null,
) {
  const indexRef = useRef(index);
  indexRef.current = index;
  useEffect(() => {
    if (!keyPositions) return;
    console.log('[MoveList] keyPositions error map:', [...keyMarks.entries()], 'raw:', keyPositions);
    indexRef.current?.root?.moves.forEach((san, i) =>
      console.log(`[MoveList] chip san=${san} moveIdx=${i} lookupHalfMove=${i + 1} kp=`, keyMarks.get(i + 1)),
    );
  }, [keyPositions, keyMarks]);
}
