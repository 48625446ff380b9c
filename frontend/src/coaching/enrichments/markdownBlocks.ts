const FENCE_LINE = /^ {0,3}(`{3,}|~{3,})/;
/** Footnote and link definitions are read across the whole text, so such a text stays whole. */
const DEFINITION = /^ {0,3}\[[^\]]+\]:/m;
const LIST_ITEM = /^ {0,3}([-*+]|\d{1,9}[.)])([ \t]|$)/;
const INDENTED = /^[ \t]/;

/**
 * Cuts Markdown into blocks at blank lines, so each block can render on its own and only
 * the last one is parsed again while an answer grows. A cut is made only where it cannot
 * change what the text means: never inside a code fence, never before an indented line
 * (the continuation of a list item or an indented code block), and never between two
 * items of one list.
 */
export function markdownBlocks(text: string): string[] {
  if (DEFINITION.test(text)) return [text];
  const blocks: string[] = [];
  let current: string[] = [];
  let blankLines: string[] = [];
  let fence = '';
  let lastTopLine = '';
  for (const line of text.split('\n')) {
    if (!fence && line.trim() === '') {
      if (current.length > 0) blankLines.push(line);
      continue;
    }
    if (blankLines.length > 0) {
      const sameBlock = INDENTED.test(line) || (LIST_ITEM.test(lastTopLine) && LIST_ITEM.test(line));
      if (sameBlock) current.push(...blankLines);
      else {
        blocks.push(current.join('\n'));
        current = [];
      }
      blankLines = [];
    }
    current.push(line);
    if (!INDENTED.test(line)) lastTopLine = line;
    const marker = FENCE_LINE.exec(line)?.[1];
    if (marker && !fence) fence = marker;
    else if (marker && fence && marker[0] === fence[0] && marker.length >= fence.length && line.trim() === marker) fence = '';
  }
  if (current.length > 0) blocks.push(current.join('\n'));
  return blocks;
}
