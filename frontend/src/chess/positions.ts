import { Chess } from 'chess.js';
import { fenKey } from './fenKey';
import { ancestry, indexNodes } from './path';
import type { AcceptedMove } from './acceptedMove';
import { START_FEN, movesToPlay, withDescendants, type MoveTree, type MoveTreeNode } from './tree';

/**
 * Positions along one node's moves, filled in as far as they have been asked for:
 * `fens[i]` is the position after the node's first i moves. A rejected move ends the
 * node's replay, so every later point keeps the last position reached.
 */
interface LinePositions {
  readonly fens: string[];
  readonly keys: string[];
  /** Sits at the last entry of `fens`; loaded on first use. */
  board: Chess | undefined;
  ended: boolean;
}

function startLine(fen: string): LinePositions {
  return { fens: [fen], keys: [fenKey(fen)], board: undefined, ended: false };
}

function pushPosition(line: LinePositions, fen: string): void {
  line.fens.push(fen);
  line.keys.push(fenKey(fen));
}

/**
 * Every position of one tree from one root position, each replayed once. A node's
 * positions depend only on its own moves and its ancestors, so a tree made from another
 * by playing a move takes over the other's positions instead of replaying them.
 */
export class TreePositions {
  private readonly byId: Map<number, MoveTreeNode>;
  private readonly lines = new Map<number, LinePositions>();
  private readonly broken = new Set<number>();
  private rootStart: string | undefined;

  constructor(
    readonly tree: MoveTree,
    readonly rootFen: string,
  ) {
    this.byId = indexNodes(tree);
  }

  /** The position at a point; the root FEN as given for a node that is missing or cut off. */
  fenAt(nodeId: number, moveIndex: number): string {
    const found = this.lookUp(nodeId, moveIndex);
    return found ? found.line.fens[found.index] : this.rootFen;
  }

  keyAt(nodeId: number, moveIndex: number): string {
    const found = this.lookUp(nodeId, moveIndex);
    return found ? found.line.keys[found.index] : fenKey(this.rootFen);
  }

  /** Takes a node's positions from someone who already played its moves: its start, then one per move. */
  adoptLine(nodeId: number, fens: readonly string[]): void {
    this.lines.set(nodeId, { fens: fens.slice(), keys: fens.map(fenKey), board: undefined, ended: false });
  }

  /** Positions for `tree`, which is this tree with `move` appended to node `nodeId`. */
  withAppendedMove(tree: MoveTree, nodeId: number, previousLength: number, move: AcceptedMove): TreePositions {
    // Variations branching past the old end started from the node's last position, which has now moved.
    const clamped = this.tree.filter((n) => n.parentNodeId === nodeId && n.edgeNodeIndex > previousLength);
    const derived = this.derive(tree, withDescendants(this.tree, clamped.map((n) => n.nodeId)));
    const line = this.lines.get(nodeId);
    if (line) {
      // A copy: the old tree keeps its own line, and may yet grow differently.
      const copy: LinePositions = { fens: line.fens.slice(), keys: line.keys.slice(), board: undefined, ended: line.ended };
      if (!copy.ended && copy.fens.length === previousLength + 1) {
        pushPosition(copy, move.after);
        copy.board = move.board;
      }
      derived.lines.set(nodeId, copy);
    }
    return derived;
  }

  /** Positions for `tree`, which is this tree with `node` added for `move`. */
  withNewNode(tree: MoveTree, node: MoveTreeNode, move: AcceptedMove): TreePositions {
    const derived = this.derive(tree, new Set());
    if (derived.lineOf(node.parentNodeId)) {
      const line = startLine(move.before);
      pushPosition(line, move.after);
      line.board = move.board;
      derived.lines.set(node.nodeId, line);
    }
    return derived;
  }

  /**
   * Positions for a tree made from this one by adding moves: a node kept unchanged, whose
   * start has not moved, keeps its line. Shared lines only ever grow, by the same moves.
   */
  private derive(tree: MoveTree, stale: ReadonlySet<number>): TreePositions {
    const derived = new TreePositions(tree, this.rootFen);
    for (const [nodeId, line] of this.lines) {
      if (!stale.has(nodeId) && derived.byId.get(nodeId) === this.byId.get(nodeId)) derived.lines.set(nodeId, line);
    }
    remember(derived);
    return derived;
  }

  private lookUp(nodeId: number, moveIndex: number): { line: LinePositions; index: number } | null {
    const node = this.byId.get(nodeId);
    const line = node && this.lineOf(nodeId);
    if (!node || !line) return null;
    const count = movesToPlay(moveIndex + 1, node.moves.length);
    this.extend(line, node, count);
    return { line, index: Math.min(count, line.fens.length - 1) };
  }

  private lineOf(nodeId: number): LinePositions | null {
    const known = this.lines.get(nodeId);
    if (known) return known;
    if (this.broken.has(nodeId)) return null;
    const chain = ancestry(this.byId, nodeId);
    if (!chain) {
      this.broken.add(nodeId);
      return null;
    }
    // Walk down from the nearest ancestor whose positions are known (no recursion: chains can be deep).
    let from = chain.length - 1;
    while (from >= 0 && !this.lines.has(chain[from].nodeId)) from--;
    for (let i = from + 1; i < chain.length; i++) {
      this.lines.set(chain[i].nodeId, startLine(i === 0 ? this.loadedRoot() : this.branchPoint(chain[i - 1], chain[i])));
    }
    return this.lines.get(nodeId) ?? null;
  }

  private branchPoint(parent: MoveTreeNode, child: MoveTreeNode): string {
    const line = this.lines.get(parent.nodeId)!;
    const count = movesToPlay(child.edgeNodeIndex, parent.moves.length);
    this.extend(line, parent, count);
    return line.fens[Math.min(count, line.fens.length - 1)];
  }

  /** The root position as the rules library writes it; throws when the library refuses it. */
  private loadedRoot(): string {
    this.rootStart ??= new Chess(this.rootFen).fen();
    return this.rootStart;
  }

  private extend(line: LinePositions, node: MoveTreeNode, count: number): void {
    while (line.fens.length <= count && !line.ended) {
      const san = node.moves[line.fens.length - 1];
      line.board ??= new Chess(line.fens[line.fens.length - 1]);
      const after = playSan(line.board, san);
      if (after === null) {
        line.ended = true;
        line.board = undefined;
      } else {
        pushPosition(line, after);
      }
    }
  }
}

/** The position after `san`, or null when the library rejects it. */
function playSan(board: Chess, san: unknown): string | null {
  // The library reads null as a null move; a tree from outside may carry anything.
  if (typeof san !== 'string') return null;
  try {
    return board.move(san).after;
  } catch {
    return null;
  }
}

const cache = new WeakMap<MoveTree, Map<string, TreePositions>>();

function remember(positions: TreePositions): void {
  const byRoot = cache.get(positions.tree);
  if (byRoot) byRoot.set(positions.rootFen, positions);
  else cache.set(positions.tree, new Map([[positions.rootFen, positions]]));
}

/** The positions of a tree, kept as long as the tree itself. */
export function treePositions(tree: MoveTree, rootFen: string): TreePositions {
  const known = cache.get(tree)?.get(rootFen);
  if (known) return known;
  const positions = new TreePositions(tree, rootFen);
  remember(positions);
  return positions;
}

/**
 * Records the positions of a tree just built by playing its moves (the PGN import), so the
 * first look-up on it does not replay the game again. `lines` maps a node to its start
 * position followed by the position after each of its moves; only nodes that hang from the
 * root are taken, so the result is the same as a replay.
 */
export function rememberPositions(tree: MoveTree, rootFen: string, lines: ReadonlyMap<number, readonly string[]>): void {
  const positions = treePositions(tree, rootFen);
  const reachable = new Set<number>();
  for (const node of tree) {
    const fens = lines.get(node.nodeId);
    const hangs = node.parentNodeId === -1 || reachable.has(node.parentNodeId);
    if (!hangs || !fens || fens.length !== node.moves.length + 1) continue;
    reachable.add(node.nodeId);
    positions.adoptLine(node.nodeId, fens);
  }
}

/** The FEN at a point, as if every move on the path were replayed from the root position. */
export function positionAt(tree: MoveTree, nodeId: number, moveIndex: number, rootFen: string = START_FEN): string {
  return treePositions(tree, rootFen).fenAt(nodeId, moveIndex);
}
