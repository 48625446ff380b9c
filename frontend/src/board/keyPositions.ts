import type { KeyPosition } from '../api/wire/analysis';

export type BadgeDot = 'blunder' | 'mistake' | 'muted' | null;

/** What a key-position badge shows: a coloured dot (or none) and whether the lightning mark follows. */
export function badgeLook(axes: readonly string[], reason: string): { dot: BadgeDot; sharp: boolean } {
  const error = axes.includes('error');
  const sharp = axes.includes('sharpness');
  const text = reason.toLowerCase();
  let dot: BadgeDot = null;
  if (error && text.includes('blunder')) dot = 'blunder';
  else if (error && text.includes('mistake')) dot = 'mistake';
  else if (!sharp) dot = 'muted';
  return { dot, sharp };
}

/** The key positions with an error, by the half-move (1 = White's first move) they follow. */
export function errorKeyPositions(keyPositions: readonly KeyPosition[] | null | undefined): Map<number, KeyPosition> {
  const byHalfMove = new Map<number, KeyPosition>();
  for (const kp of keyPositions ?? []) {
    if (Array.isArray(kp?.axes) && kp.axes.includes('error') && !byHalfMove.has(kp.half_move)) byHalfMove.set(kp.half_move, kp);
  }
  return byHalfMove;
}
