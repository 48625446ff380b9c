import { Chess } from 'chess.js';
import type { MoveInfo } from '../../chess';
import { moveInfoOf } from '../../chess/moveInfo';

export interface SequenceStep {
  fen: string;
  /** Absent at the start position. */
  san?: string;
  lastMove?: MoveInfo;
}

/**
 * The start position and the position after each move of a line in UCI form. The replay
 * stops at the first move that cannot be played; an unreadable start gives the start only.
 */
export function replayLine(startFen: string, movesUci: readonly string[]): SequenceStep[] {
  let board: Chess;
  try {
    board = new Chess(startFen);
  } catch {
    return [{ fen: startFen }];
  }
  const steps: SequenceStep[] = [{ fen: board.fen() }];
  for (const uci of movesUci) {
    try {
      const move = board.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
      steps.push({ fen: move.after, san: move.san, lastMove: moveInfoOf(move) });
    } catch {
      break;
    }
  }
  return steps;
}

export const LINE_TYPE_COLOURS: Readonly<Record<string, string>> = {
  game_continuation: '#c0894a',
  best_engine: '#5b9bd0',
  alt_engine: '#4a90c8',
  user_asked: '#90c860',
  natural_maia: '#c8a060',
};

export const lineColour = (lineType: string) => LINE_TYPE_COLOURS[lineType] ?? 'var(--info-text)';
