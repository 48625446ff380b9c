import type { MoveTree } from '../chess';
import { topVariation, type TreeIndex } from './moveListModel';

/** What a move list remembers of the variations it has shown. */
export interface VariationMemory {
  readonly tree: MoveTree | null;
  readonly activeNodeId: number | null;
  readonly seen: ReadonlySet<number>;
  readonly collapsed: ReadonlySet<number>;
}

export const EMPTY_MEMORY: VariationMemory = { tree: null, activeNodeId: null, seen: new Set(), collapsed: new Set() };

function rootLength(tree: MoveTree | null): number {
  return tree?.find((n) => n.nodeId === 0)?.moves.length ?? 0;
}

/**
 * The memory after the list sees `tree` with the board on `activeNodeId`: a variation met for
 * the first time starts collapsed; the variation the board enters opens; clearing the tree
 * forgets every variation. Ids that left the tree are forgotten, since new nodes reuse them.
 */
export function rememberVariations(memory: VariationMemory, tree: MoveTree | null, index: TreeIndex | null, activeNodeId: number): VariationMemory {
  if (memory.tree === tree && memory.activeNodeId === activeNodeId) return memory;
  const cleared = rootLength(memory.tree) > 0 && rootLength(tree) === 0;
  const present = new Set((tree ?? []).map((n) => n.nodeId));
  const seen = new Set(cleared ? [] : [...memory.seen].filter((id) => present.has(id)));
  const collapsed = new Set(cleared ? [] : [...memory.collapsed].filter((id) => present.has(id)));
  for (const id of present) {
    if (id !== 0 && !seen.has(id)) {
      seen.add(id);
      collapsed.add(id);
    }
  }
  const entered = index ? topVariation(index, activeNodeId) : null;
  const wasNew = entered !== null && !memory.seen.has(entered);
  if (entered !== null && (activeNodeId !== memory.activeNodeId || wasNew)) collapsed.delete(entered);
  // Unchanged sets keep their identity: a step into or out of a line that is already open
  // redraws none of the list's blocks.
  return { tree, activeNodeId, seen: sameOr(memory.seen, seen), collapsed: sameOr(memory.collapsed, collapsed) };
}

function sameOr(old: ReadonlySet<number>, next: ReadonlySet<number>): ReadonlySet<number> {
  return old.size === next.size && [...next].every((id) => old.has(id)) ? old : next;
}

export function toggleVariation(memory: VariationMemory, nodeId: number): VariationMemory {
  const collapsed = new Set(memory.collapsed);
  if (!collapsed.delete(nodeId)) collapsed.add(nodeId);
  return { ...memory, collapsed };
}
