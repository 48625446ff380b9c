import type { MoveTree, TreePoint } from '../chess';
import { findNode } from '../chess/tree';
import { navigationTargets } from './navigation';

/** What a key asks for: a point to go to, a continuation to choose, or a board command. */
export type KeyAction =
  | { readonly kind: 'go'; readonly point: TreePoint }
  | { readonly kind: 'choose'; readonly index: number }
  | { readonly kind: 'flip' }
  | { readonly kind: 'toggle-analysis' }
  | { readonly kind: 'help' };

/** The keys the board answers, with what the shortcut overlay says of them. */
export const SHORTCUTS: readonly (readonly [keys: string, meaning: string])[] = [
  ['← / →', 'Previous / next move'],
  ['↑ / ↓', 'Choose a continuation where the line branches; elsewhere start / end of the line'],
  ['Home / End', 'Start / end of the current line'],
  ['f', 'Flip the board'],
  ['x', 'Show or hide the analysis side'],
  ['?', 'Show or hide these shortcuts'],
  ['Enter', 'Go to the focused move in the move list'],
  ['Shift+F10', "Open the focused move's menu (also the menu key): delete moves, make a line the main line"],
  ['Esc', 'Cancel a move being entered; close this list'],
];

/**
 * The moves that can follow a point: the line's own next move first, then each variation
 * replacing it in list order (with the variations replacing a variation's first move, which
 * start from the same position).
 */
export function continuations(tree: MoveTree, nodeId: number, moveIndex: number): TreePoint[] {
  const node = findNode(tree, nodeId);
  if (!node) return [];
  const found: TreePoint[] = [];
  if (moveIndex + 1 < node.moves.length) found.push({ nodeId, moveIndex: moveIndex + 1 });
  const addFirstMoves = (parentId: number, edge: number) => {
    for (const child of tree) {
      if (child.parentNodeId !== parentId || child.edgeNodeIndex !== edge || child.moves.length === 0) continue;
      found.push({ nodeId: child.nodeId, moveIndex: 0 });
      addFirstMoves(child.nodeId, 0);
    }
  };
  addFirstMoves(nodeId, moveIndex + 1);
  return found;
}

/** The first and last points of the line holding `nodeId`: the root line starts before its first move. */
function lineEnds(tree: MoveTree, nodeId: number): { start: TreePoint; end: TreePoint } {
  const node = findNode(tree, nodeId);
  const id = node ? nodeId : 0;
  const length = (node ?? findNode(tree, 0))?.moves.length ?? 0;
  return { start: { nodeId: id, moveIndex: id === 0 ? -1 : 0 }, end: { nodeId: id, moveIndex: Math.max(length - 1, -1) } };
}

const same = (a: TreePoint, b: TreePoint) => a.nodeId === b.nodeId && a.moveIndex === b.moveIndex;

/**
 * What `key` does at the point (`nodeId`, `moveIndex`) of `tree`, with continuation `choice`
 * chosen there (0 = the line's own next move); null when it does nothing.
 */
export function keyAction(key: string, tree: MoveTree, nodeId: number, moveIndex: number, choice: number): KeyAction | null {
  const here = { nodeId, moveIndex };
  const go = (point: TreePoint | null): KeyAction | null => (point && !same(point, here) ? { kind: 'go', point } : null);
  const next = () => continuations(tree, nodeId, moveIndex);
  const ends = () => lineEnds(tree, nodeId);
  switch (key) {
    case 'ArrowLeft':
      return go(navigationTargets(tree, [], nodeId, moveIndex + 1).previous);
    case 'ArrowRight': {
      const options = next();
      return go(options[choice] ?? options[0] ?? null);
    }
    case 'ArrowUp':
    case 'ArrowDown': {
      const options = next();
      if (options.length > 1) {
        const index = Math.min(Math.max(choice + (key === 'ArrowUp' ? -1 : 1), 0), options.length - 1);
        return index === choice ? null : { kind: 'choose', index };
      }
      return go(key === 'ArrowUp' ? ends().start : ends().end);
    }
    case 'Home':
      return go(ends().start);
    case 'End':
      return go(ends().end);
    case 'f':
    case 'F':
      return { kind: 'flip' };
    case 'x':
    case 'X':
      return { kind: 'toggle-analysis' };
    case '?':
      return { kind: 'help' };
    default:
      return null;
  }
}
