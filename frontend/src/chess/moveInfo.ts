import type { Move } from 'chess.js';
import { findNode, type MoveInfo, type MoveTree } from './tree';

export function moveInfoOf(move: Move): MoveInfo {
  const info: MoveInfo = { piece: move.piece, fromSquare: move.from, toSquare: move.to, isCapture: move.captured !== undefined };
  return move.captured === undefined ? info : { ...info, capturedPiece: move.captured };
}

export function moveInfoAt(tree: MoveTree, nodeId: number, moveIndex: number): MoveInfo | null {
  if (moveIndex < 0) return null;
  return findNode(tree, nodeId)?.metadata?.[moveIndex] ?? null;
}
