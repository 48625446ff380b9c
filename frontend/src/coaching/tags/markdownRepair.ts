const FENCE = '```';
const UNFINISHED_LINK = /\[[^\]]*\]\([^)]*$/;

/** Non-overlapping occurrences, scanning from the left. */
function count(text: string, marker: string): number {
  let found = 0;
  for (let at = text.indexOf(marker); at !== -1; at = text.indexOf(marker, at + marker.length)) found++;
  return found;
}

/**
 * Closes what a half-received Markdown text leaves open, so each frame of a streamed
 * answer renders as it will look once complete: an open code fence, else a link whose
 * address is still arriving (dropped) and open emphasis markers.
 */
export function repairPartialMarkdown(text: string): string {
  if (count(text, FENCE) % 2 === 1) return `${text}\n${FENCE}`;
  const repaired = text.replace(UNFINISHED_LINK, '');
  const closers: string[] = [];
  for (const marker of ['**', '__', '~~']) if (count(repaired, marker) % 2 === 1) closers.push(marker);
  const singles = repaired.replaceAll('**', '').replaceAll('__', '').replaceAll('~~', '');
  for (const marker of ['*', '_', '`']) if (count(singles, marker) % 2 === 1) closers.push(marker);
  return repaired + closers.join('');
}
