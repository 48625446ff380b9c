const FENCE = '```';
/** Emphasis markers (or one backtick) at the very end, after a blank or at the start. */
const JUST_OPENED = /(^|\s)(?:[*_~]+|`)$/;

/** Non-overlapping occurrences, scanning from the left. */
function count(text: string, marker: string): number {
  let found = 0;
  for (let at = text.indexOf(marker); at !== -1; at = text.indexOf(marker, at + marker.length)) found++;
  return found;
}

/**
 * Where a link whose address is still arriving starts, the match of `\[[^\]]*\]\([^)]*$`,
 * else -1. Found by hand: that expression backtracks into quadratic time on a text with
 * many "[" and no "]".
 */
export function unfinishedLinkStart(text: string): number {
  // The "(" must come after the last ")", and the "[" is the first one after the "]" before.
  const lastParen = text.lastIndexOf(')');
  let previousClose = lastParen === -1 ? -1 : text.lastIndexOf(']', lastParen);
  for (let close = text.indexOf(']', lastParen + 1); close !== -1; close = text.indexOf(']', close + 1)) {
    if (text[close + 1] === '(') {
      const open = text.indexOf('[', previousClose + 1);
      if (open !== -1 && open < close) return open;
    }
    previousClose = close;
  }
  return -1;
}

/**
 * Closes what a half-received Markdown text leaves open, so each frame of a streamed
 * answer renders as it will look once complete: an open code fence, else a link whose
 * address is still arriving (dropped) and open emphasis markers.
 */
export function repairPartialMarkdown(text: string): string {
  if (count(text, FENCE) % 2 === 1) return `${text}\n${FENCE}`;
  const link = unfinishedLinkStart(text);
  const cut = link === -1 ? text : text.slice(0, link);
  // A marker just opened, with none of its text yet, waits for it: closed at once it would show as text.
  const trimmed = cut.trimEnd();
  const opened = JUST_OPENED.exec(trimmed);
  const kept = opened ? trimmed.slice(0, opened.index + opened[1].length) : cut;
  // Markdown takes no closing marker after a blank ("_at _" shows its underscores): close before it.
  const repaired = kept.trimEnd();
  const tail = kept.slice(repaired.length);
  const closers: string[] = [];
  for (const marker of ['**', '__', '~~']) if (count(repaired, marker) % 2 === 1) closers.push(marker);
  const singles = repaired.replaceAll('**', '').replaceAll('__', '').replaceAll('~~', '');
  for (const marker of ['*', '_', '`']) if (count(singles, marker) % 2 === 1) closers.push(marker);
  return repaired + closers.join('') + tail;
}
