import { lineBases, type MoveTree, type MoveTreeNode } from '../chess';
import { moveNumber } from './navigation';

/** One move of the tree as the list draws it. */
export interface MoveRef {
  readonly nodeId: number;
  readonly moveIndex: number;
  readonly san: string;
  /** Half-moves from the game's start: even for White. */
  readonly ply: number;
}

export type InlineItem =
  | { readonly kind: 'move'; readonly move: MoveRef; readonly number: string | null }
  | { readonly kind: 'variation'; readonly node: MoveTreeNode };

export type GridEntry =
  | { readonly kind: 'row'; readonly number: string; readonly white: MoveRef | null; readonly black: MoveRef | null }
  | { readonly kind: 'variation'; readonly node: MoveTreeNode };

/** The rows of one move number of the root line, with the variations shown among them. */
export type GridGroup = readonly GridEntry[];

export type LinearEntry =
  | { readonly kind: 'pair'; readonly number: string; readonly white: MoveRef; readonly black: MoveRef | null }
  | { readonly kind: 'variation'; readonly node: MoveTreeNode };

/**
 * A tree indexed for drawing: children in list order, and each line's ply base (its first
 * move's ply from the root position, so every move is numbered by its real ply at any depth).
 */
export interface TreeIndex {
  readonly root: MoveTreeNode | undefined;
  readonly children: ReadonlyMap<number, readonly MoveTreeNode[]>;
  readonly base: ReadonlyMap<number, number>;
  readonly parent: ReadonlyMap<number, number>;
}

export function indexTree(tree: MoveTree): TreeIndex {
  const children = new Map<number, MoveTreeNode[]>();
  const base = lineBases(tree);
  const seen = new Set<number>();
  const parent = new Map<number, number>();
  let root: MoveTreeNode | undefined;
  for (const node of tree) {
    if (seen.has(node.nodeId)) continue; // a repeated id: lookups see the first
    seen.add(node.nodeId);
    if (node.parentNodeId === -1 && node.nodeId === 0) {
      root ??= node;
      continue;
    }
    parent.set(node.nodeId, node.parentNodeId);
    const list = children.get(node.parentNodeId);
    if (list) list.push(node);
    else children.set(node.parentNodeId, [node]);
  }
  return { root, children, base, parent };
}

export function numberText(ply: number, white: boolean): string {
  return `${moveNumber(ply)}${white ? '.' : '…'}`;
}

function moveRef(index: TreeIndex, node: MoveTreeNode, moveIndex: number): MoveRef {
  return { nodeId: node.nodeId, moveIndex, san: String(node.moves[moveIndex]), ply: (index.base.get(node.nodeId) ?? 0) + moveIndex };
}

/** Where a variation of a line of `length` moves is shown: before the move it replaces, or after the last. */
function slotOf(node: MoveTreeNode, length: number): number {
  return Math.min(Math.max(node.edgeNodeIndex, 0), length);
}

function variationsAt(index: TreeIndex, line: MoveTreeNode, slots: (slot: number) => boolean): MoveTreeNode[] {
  const kids = index.children.get(line.nodeId) ?? [];
  return kids.filter((kid) => slots(slotOf(kid, line.moves.length)));
}

/**
 * A line drawn inline: each variation directly after the move before the one it replaces.
 * A White move carries its number; a Black move only where it opens the line or follows a variation.
 */
export function inlineItems(index: TreeIndex, line: MoveTreeNode): InlineItem[] {
  const items: InlineItem[] = [];
  const kids = index.children.get(line.nodeId) ?? [];
  const bySlot = new Map<number, MoveTreeNode[]>();
  for (const kid of kids) {
    const slot = slotOf(kid, line.moves.length);
    bySlot.set(slot, [...(bySlot.get(slot) ?? []), kid]);
  }
  for (let i = 0; i <= line.moves.length; i++) {
    for (const node of bySlot.get(i) ?? []) items.push({ kind: 'variation', node });
    if (i === line.moves.length) break;
    const move = moveRef(index, line, i);
    const white = move.ply % 2 === 0;
    const opensRun = items.length === 0 || items[items.length - 1].kind === 'variation';
    items.push({ kind: 'move', move, number: white || opensRun ? numberText(move.ply, white) : null });
  }
  return items;
}

/**
 * The root line as grid groups, one per move number. Variations stand right before the move
 * they replace; when they replace Black's reply, Black's move moves to a row of its own.
 */
export function gridGroups(index: TreeIndex): GridGroup[] {
  const root = index.root;
  if (!root) return [];
  const length = root.moves.length;
  const groups: GridGroup[] = [];
  for (let w = 0; w < length; w += 2) {
    const b = w + 1;
    const entries: GridEntry[] = variationsAt(index, root, (s) => s === w).map((node) => ({ kind: 'variation', node }));
    const white = moveRef(index, root, w);
    const black = b < length ? moveRef(index, root, b) : null;
    const beforeBlack = black ? variationsAt(index, root, (s) => s === b) : [];
    if (black && beforeBlack.length > 0) {
      entries.push({ kind: 'row', number: numberText(w, true), white, black: null });
      for (const node of beforeBlack) entries.push({ kind: 'variation', node });
      entries.push({ kind: 'row', number: numberText(b, false), white: null, black });
    } else {
      entries.push({ kind: 'row', number: numberText(w, true), white, black });
    }
    if (b + 1 >= length) {
      for (const node of variationsAt(index, root, (s) => s === length)) entries.push({ kind: 'variation', node });
    }
    groups.push(entries);
  }
  return groups;
}

/** The root line as wrapped move pairs, each followed by the variations branching within it. */
export function linearEntries(index: TreeIndex): LinearEntry[] {
  const root = index.root;
  if (!root) return [];
  const length = root.moves.length;
  const entries: LinearEntry[] = variationsAt(index, root, (s) => s === 0).map((node) => ({ kind: 'variation', node }));
  for (let w = 0; w < length; w += 2) {
    entries.push({
      kind: 'pair',
      number: numberText(w, true),
      white: moveRef(index, root, w),
      black: w + 1 < length ? moveRef(index, root, w + 1) : null,
    });
    for (const node of variationsAt(index, root, (s) => s === w + 1 || s === w + 2)) entries.push({ kind: 'variation', node });
  }
  return entries;
}

/** Groups split into `count` columns of equally many groups, filled column by column. */
export function splitColumns<T>(groups: readonly T[], count: number): T[][] {
  const perColumn = Math.max(1, Math.ceil(groups.length / Math.max(1, count)));
  const columns: T[][] = [];
  for (let i = 0; i < groups.length; i += perColumn) columns.push(groups.slice(i, i + perColumn));
  return columns;
}

/** The root-line variation that holds a node (itself when it hangs from the root); null for the root line. */
export function topVariation(index: TreeIndex, nodeId: number): number | null {
  let id = nodeId;
  const seen = new Set<number>();
  for (let parent = index.parent.get(id); parent !== undefined; parent = index.parent.get(id)) {
    if (parent === 0) return id;
    if (seen.has(parent)) return null;
    seen.add(parent);
    id = parent;
  }
  return null;
}

/** Root-line groups drawn at most; a longer line (only a pathological text has one) is drawn as a window. */
export const MAX_DRAWN_GROUPS = 400;

/** The range of groups drawn: all of them, or `limit` centred on `anchor` and kept inside the line. */
export function drawnRange(total: number, anchor: number, limit = MAX_DRAWN_GROUPS): { start: number; end: number } {
  if (total <= limit) return { start: 0, end: total };
  const start = Math.min(Math.max(anchor - Math.floor(limit / 2), 0), total - limit);
  return { start, end: start + limit };
}

/** The root-line group (move number − 1) that holds a point, or where its variation branches off. */
export function anchorGroup(index: TreeIndex, nodeId: number, moveIndex: number): number {
  if (nodeId === 0) return Math.max(0, Math.floor(moveIndex / 2));
  const top = topVariation(index, nodeId);
  const edge = top === null ? 0 : (index.children.get(0)?.find((n) => n.nodeId === top)?.edgeNodeIndex ?? 0);
  return Math.floor(edge / 2);
}
