// Writing a move tree as PGN text: headers, every variation in parentheses, comments in braces.
import { ROOT_NODE_ID, START_FEN, type MoveTree, type MoveTreeNode, type TreePoint } from './tree';

/** A comment after the move at `point`; at a node's start (−1) it opens the node's line. */
export interface PgnComment {
  readonly point: TreePoint;
  readonly text: string;
}

export interface PgnDocument {
  /** Tag pairs in their order; SetUp and FEN are added for a root that is not the standard start. */
  readonly headers: readonly (readonly [string, string])[];
  readonly tree: MoveTree;
  readonly rootFen: string;
  readonly comments?: readonly PgnComment[];
}

const SEVEN_TAGS = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*']);
const LINE_WIDTH = 79;

/** The document as PGN export text: the seven tags first, lines of at most 79 characters where words allow. */
export function writePgn({ headers, tree, rootFen, comments = [] }: PgnDocument): string {
  const tags = new Map<string, string>();
  for (const name of SEVEN_TAGS) tags.set(name, name === 'Result' ? '*' : '?');
  for (const [name, value] of headers) if (/^\w+$/.test(name) && name !== 'SetUp' && name !== 'FEN') tags.set(name, value);
  if (rootFen !== START_FEN) {
    tags.set('SetUp', '1');
    tags.set('FEN', rootFen);
  }
  const result = RESULTS.has(tags.get('Result')!) ? tags.get('Result')! : '*';
  tags.set('Result', result);
  const headerText = [...tags].map(([name, value]) => `[${name} "${tagValue(value)}"]`).join('\n');
  const words = [...moveTextWords(tree, firstPly(rootFen), comments), result];
  return `${headerText}\n\n${wrap(words)}\n`;
}

function tagValue(value: string): string {
  return value.replace(/[\r\n\t]+/g, ' ').replace(/\\/g, '\\\\').replace(/"/g, '\\"');
}

/**
 * A comment as words, so that a long one is broken over lines like the moves. Braces end a
 * comment and square brackets read as header tags to simple readers, so they become
 * parentheses; white space runs become one space. No words for a blank comment.
 */
function commentWords(text: string): string[] {
  const clean = text.replace(/[{[]/g, '(').replace(/[}\]]/g, ')').replace(/\s+/g, ' ').trim();
  if (!clean) return [];
  const words = clean.split(' ');
  // The braces keep to the first and last word, so a line never ends on an opening one.
  words[0] = `{ ${words[0]}`;
  words[words.length - 1] += ' }';
  return words;
}

/** Plies played before the root position (0 for White's first move). */
function firstPly(fen: string): number {
  const [, side, , , , fullMove] = fen.split(/\s+/);
  const number = Number.parseInt(fullMove ?? '', 10);
  return (Number.isFinite(number) && number > 0 ? number - 1 : 0) * 2 + (side === 'b' ? 1 : 0);
}

interface Frame {
  readonly node: MoveTreeNode;
  /** Ply of the node's first move. */
  readonly ply: number;
  /** Next move of the node to write. */
  next: number;
  /** Variations still to write after the move just written. */
  pending: MoveTreeNode[];
}

/**
 * The move text's words. Nesting is kept on an explicit stack, so any depth of variations is
 * written without deep calls.
 */
function moveTextWords(tree: MoveTree, rootPly: number, comments: readonly PgnComment[]): string[] {
  const children = new Map<number, MoveTreeNode[]>();
  for (const node of tree) {
    if (node.nodeId === ROOT_NODE_ID && node.parentNodeId === -1) continue;
    const list = children.get(node.parentNodeId);
    if (list) list.push(node);
    else children.set(node.parentNodeId, [node]);
  }
  const notes = new Map<string, string[]>();
  for (const { point, text } of comments) {
    const comment = commentWords(text);
    if (comment.length === 0) continue;
    const key = `${point.nodeId}:${point.moveIndex}`;
    notes.set(key, [...(notes.get(key) ?? []), ...comment]);
  }
  const root = tree.find((node) => node.parentNodeId === -1);
  if (!root) return [];

  const words: string[] = [];
  // A Black move needs its number at a line's start and after a comment or a variation.
  let numberBlack = true;
  const open = (node: MoveTreeNode, ply: number): Frame => {
    const opening = notes.get(`${node.nodeId}:-1`) ?? [];
    words.push(...opening);
    numberBlack = true;
    // A line without moves still carries its variations, written from its start.
    return { node, ply, next: 0, pending: node.moves.length === 0 ? [...(children.get(node.nodeId) ?? [])] : [] };
  };
  const variationsAfter = (node: MoveTreeNode, index: number) => {
    const last = index === node.moves.length - 1;
    // Branch points past the last move are read back as variations of the last move.
    return (children.get(node.nodeId) ?? []).filter((child) => child.edgeNodeIndex === index || (last && child.edgeNodeIndex > index));
  };
  const branchPly = (frame: Frame, child: MoveTreeNode) =>
    frame.ply + Math.max(0, Math.min(child.edgeNodeIndex, frame.node.moves.length - 1));

  const stack: Frame[] = [open(root, rootPly)];
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    const child = frame.pending.shift();
    if (child) {
      words.push('(');
      stack.push(open(child, branchPly(frame, child)));
      continue;
    }
    if (frame.next < frame.node.moves.length) {
      const index = frame.next++;
      const ply = frame.ply + index;
      const number = Math.floor(ply / 2) + 1;
      if (ply % 2 === 0) words.push(`${number}.`);
      else if (numberBlack) words.push(`${number}...`);
      words.push(frame.node.moves[index]);
      numberBlack = false;
      const after = notes.get(`${frame.node.nodeId}:${index}`);
      if (after) {
        words.push(...after);
        numberBlack = true;
      }
      frame.pending = variationsAfter(frame.node, index);
      continue;
    }
    stack.pop();
    if (stack.length > 0) {
      words.push(')');
      numberBlack = true;
    }
  }
  return words;
}

/** Words joined by spaces into lines; "(" keeps to the word after it and ")" to the word before where they fit. */
function wrap(words: readonly string[]): string {
  const lines: string[] = [];
  let line = '';
  let opening = '';
  for (const next of words) {
    if (next === '(') {
      opening += next;
      continue;
    }
    const word = opening + next;
    opening = '';
    const joined = word === ')' ? line + word : `${line} ${word}`;
    if (line === '') line = word;
    else if (joined.length <= LINE_WIDTH) line = joined;
    else {
      lines.push(line);
      line = word;
    }
  }
  if (line) lines.push(line);
  return lines.join('\n');
}
