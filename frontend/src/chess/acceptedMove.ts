import type { Chess, Move } from 'chess.js';
import { moveInfoOf } from './moveInfo';
import type { MoveInfo } from './tree';

/** A move the rules library accepted, with the positions before and after it. */
export interface AcceptedMove {
  readonly san: string;
  readonly info: MoveInfo;
  readonly before: string;
  readonly after: string;
  /** A board left at `after`, if one is free to keep. */
  readonly board?: Chess;
}

export function acceptedMove(move: Move, board?: Chess): AcceptedMove {
  return { san: move.san, info: moveInfoOf(move), before: move.before, after: move.after, board };
}
