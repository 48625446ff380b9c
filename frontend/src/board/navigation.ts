import { lineBase, type MoveTree, type TreePoint } from '../chess';
import { findNode } from '../chess/tree';

/** Where each navigation control leads; null when the control is disabled. */
export interface NavigationTargets {
  first: TreePoint | null;
  previous: TreePoint | null;
  next: TreePoint | null;
  last: TreePoint | null;
  /** "start", or the shown move numbered as the move list numbers it (1. e4, 1. … e5). */
  label: string;
}

export function moveNumber(ply: number): number {
  return Math.floor(ply / 2) + 1;
}

/**
 * Targets of the four navigation controls for the point (`activeNodeId`, `activeMoveIndex` − 1).
 * Without a tree the main line is `pgnMoves` and the root node stands for it.
 */
export function navigationTargets(
  tree: MoveTree | null | undefined,
  pgnMoves: readonly string[],
  activeNodeId: number,
  activeMoveIndex: number,
): NavigationTargets {
  const p = activeMoveIndex - 1;
  const node = tree ? findNode(tree, activeNodeId) : undefined;
  const mainLine = tree ? (findNode(tree, 0)?.moves ?? []) : pgnMoves;
  const line = node ? node.moves : mainLine;
  const atStart = p <= -1;
  const lastOfMain = mainLine.length - 1;

  let previous: TreePoint | null = null;
  if (!atStart) {
    previous =
      p === 0 && node && node.nodeId !== 0
        ? { nodeId: node.parentNodeId, moveIndex: Math.max(node.edgeNodeIndex - 1, -1) }
        : { nodeId: node ? node.nodeId : activeNodeId, moveIndex: Math.max(p - 1, -1) };
  }
  const next =
    mainLine.length === 0 || p >= line.length - 1
      ? null
      : { nodeId: node ? node.nodeId : activeNodeId, moveIndex: Math.min(p + 1, line.length - 1) };
  const last = mainLine.length === 0 || (activeNodeId === 0 && p >= lastOfMain) ? null : { nodeId: 0, moveIndex: lastOfMain };

  return {
    first: atStart ? null : { nodeId: 0, moveIndex: -1 },
    previous,
    next,
    last,
    label: atStart ? 'start' : moveLabel(line[p] ?? '', p + (tree && node ? lineBase(tree, node.nodeId) : 0)),
  };
}

function moveLabel(san: string, ply: number): string {
  return `${moveNumber(ply)}${ply % 2 === 0 ? '.' : '. …'} ${san}`;
}
