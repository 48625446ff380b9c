import { Chess, type Move } from 'chess.js';
import { moveInfoOf } from './moveInfo';
import { rememberPositions } from './positions';
import { isSkippedToken, moveWord, stripHeaders, tokenizeMoveText } from './pgnTokens';
import { ROOT_NODE_ID, START_FEN, type MoveInfo, type MoveTree, type MoveTreeNode } from './tree';

const FEN_TAG = /\[FEN\s+"([^"]+)"\]/i;

/** The root position of a PGN text: its first FEN tag, used unchecked, else the standard start. */
export function rootFenFromPgn(pgn?: string | null): string {
  return (pgn && FEN_TAG.exec(pgn)?.[1]) || START_FEN;
}

interface LineInProgress {
  readonly nodeId: number;
  readonly parentNodeId: number;
  readonly edgeNodeIndex: number;
  readonly moves: string[];
  readonly metadata: MoveInfo[];
  readonly board: Chess;
  /** The line's start, then the position after each accepted move. */
  readonly fens: string[];
  lastMove: Move | undefined;
}

/**
 * The move tree of a PGN text with all its variations. Tolerant: unreadable or illegal
 * moves are skipped one by one; when the root position itself cannot be loaded the
 * result is a bare list of the move words (null when there are none). Never throws.
 */
export function parsePgnToTree(pgn: string): MoveTree | null {
  const steps = pgnTreeSteps(pgn);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/** Moves played between two pauses of `pgnTreeSteps`. */
const MOVES_PER_STEP = 4;

/**
 * `parsePgnToTree` in steps: each `next()` plays a few more moves, and the last one returns the
 * tree, so a long text can be read between other work.
 */
export function* pgnTreeSteps(pgn: string): Generator<void, MoveTree | null, void> {
  const rootFen = rootFenFromPgn(pgn);
  let board: Chess;
  try {
    board = new Chess(rootFen);
  } catch {
    return moveWordsTree(pgn);
  }
  const lines: LineInProgress[] = [];
  const open = (parentNodeId: number, edgeNodeIndex: number, lineBoard: Chess): LineInProgress => {
    const line = {
      nodeId: lines.length, parentNodeId, edgeNodeIndex, moves: [], metadata: [], board: lineBoard, fens: [lineBoard.fen()], lastMove: undefined,
    };
    lines.push(line);
    return line;
  };
  // Nesting is kept on an explicit stack: a text may open variations deeper than the call stack allows.
  const stack = [open(-1, 0, board)];
  let played = 0;
  for (const token of tokenizeMoveText(stripHeaders(pgn))) {
    const line = stack[stack.length - 1];
    if (token === ')') {
      if (stack.length === 1) break;
      stack.pop();
    } else if (token === '(') {
      // The variation replaces the line's last move, so it starts from the position before it.
      const start = line.lastMove ? line.lastMove.before : line.board.fen();
      stack.push(open(line.nodeId, Math.max(line.moves.length - 1, 0), new Chess(start)));
    } else if (!isSkippedToken(token)) {
      playToken(line, token);
      if (++played % MOVES_PER_STEP === 0) yield;
    }
  }
  const kept = lines.filter((line) => line.nodeId === ROOT_NODE_ID || line.moves.length > 0);
  const tree = kept.map(({ nodeId, parentNodeId, edgeNodeIndex, moves, metadata }): MoveTreeNode => ({ nodeId, parentNodeId, edgeNodeIndex, moves, metadata }));
  // Every position was just played; keep them for the tree's first look-ups.
  rememberPositions(tree, rootFen, new Map(kept.map((line) => [line.nodeId, line.fens])));
  return tree;
}

function playToken(line: LineInProgress, token: string): void {
  let move: Move;
  try {
    move = line.board.move(moveWord(token));
  } catch {
    return;
  }
  line.moves.push(move.san);
  line.metadata.push(moveInfoOf(move));
  line.fens.push(move.after);
  line.lastMove = move;
}

/** The raw move words of a text whose root position cannot be loaded, unchecked and without details. */
function moveWordsTree(pgn: string): MoveTree | null {
  const words = stripHeaders(pgn)
    .replace(/\{[^}]*\}/g, '')
    .replace(/\([^)]*\)/g, '')
    .replace(/\d+\.+\s*/g, '')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/(?:1-0|0-1|1\/2-1\/2|\*)$/, '')
    .trim();
  if (words === '') return null;
  return [{ nodeId: ROOT_NODE_ID, parentNodeId: -1, edgeNodeIndex: 0, moves: words.split(/\s+/) }];
}
