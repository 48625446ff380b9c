// Wording and grouping of a game's key positions.
import type { AnnotatedMove, GamePhase, KeyPosition } from '../api/wire/analysis';

/** One short sentence on why the moment matters. */
export function describeKeyPosition(axes: readonly string[], reason: string): string {
  const parts: string[] = [];
  if (axes.includes('error')) {
    if (/blunder/i.test(reason)) parts.push('Critical mistake — the advantage shifted');
    else if (/mistake/i.test(reason)) parts.push('Inaccuracy — a better move was available');
  }
  if (/only.*(move|good)/i.test(reason)) parts.push('One precise move existed here');
  else if (/narrow/i.test(reason)) parts.push('Very narrow choice — few good options');
  else if (axes.includes('sharpness')) parts.push('Sharp position requiring precise play');
  return parts.length > 0 ? parts.join(' · ') : 'Requires careful play';
}

/** The service's reason without its centipawn figures. */
export function cleanKeyReason(reason: string): string {
  return reason
    .replace(/\s*\(−\d+\s*cp\)/gi, '')
    .replace(/\s*\(losing\s+\d+\s*cp\)/gi, '')
    .replace(/−\d+\s*cp/gi, '')
    .replace(/\s{2,}/g, ' ')
    .trim();
}

/** "12." for White's twelfth move, "12..." for Black's (even half-moves). */
export function keyMoveNumber(halfMove: number): string {
  return `${Math.ceil(halfMove / 2)}${halfMove % 2 === 0 ? '...' : '.'}`;
}

export interface KeyPositionGroup {
  heading: string;
  entries: { keyPosition: KeyPosition; phase: GamePhase | null }[];
}

const PHASES: { phase: GamePhase; heading: string }[] = [
  { phase: 'opening', heading: 'Opening' },
  { phase: 'middlegame', heading: 'Middlegame' },
  { phase: 'endgame', heading: 'Endgame' },
  { phase: 'late_endgame', heading: 'Endgame' },
];

/** Key positions by the phase of their move (middlegame when unknown), in game order of phases. */
export function groupKeyPositions(keyPositions: readonly KeyPosition[], moves: readonly AnnotatedMove[]): KeyPositionGroup[] {
  const phaseOf = new Map(moves.map((m) => [m.half_move, m.phase] as const));
  return PHASES.map(({ phase, heading }) => ({
    heading,
    entries: keyPositions
      .map((keyPosition) => ({ keyPosition, phase: phaseOf.get(keyPosition.half_move) ?? null }))
      .filter((entry) => (PHASES.some((p) => p.phase === entry.phase) ? entry.phase : 'middlegame') === phase),
  })).filter((group) => group.entries.length > 0);
}
