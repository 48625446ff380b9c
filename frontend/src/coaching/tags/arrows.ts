import type { Arrow } from './types';

/**
 * Arrows per step: steps separated by ";", arrows by ",", each "e2-e4" with an optional
 * ":colour" (blue by default). Items whose squares are not two characters are dropped;
 * when no step keeps an arrow there are none at all.
 */
export function parseArrows(text: string): Arrow[][] | undefined {
  if (!text) return undefined;
  const steps = text.split(';').map((step) => (step.trim() === '' ? [] : step.split(',').flatMap(parseItem)));
  return steps.some((step) => step.length > 0) ? steps : undefined;
}

function parseItem(item: string): Arrow[] {
  const [pair, color] = item.trim().split(':');
  const [from, to] = pair.split('-');
  if (from?.length !== 2 || to?.length !== 2) return [];
  return [{ from, to, color: color || 'blue' }];
}
