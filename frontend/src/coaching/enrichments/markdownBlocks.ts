const FENCE_LINE = /^\s{0,3}(```|~~~)/;
/** Footnote and link definitions are read across the whole text, so such a text stays whole. */
const DEFINITION = /^\s{0,3}\[[^\]]+\]:/m;

/**
 * Cuts Markdown into blocks at blank lines outside code fences. Each block renders on its
 * own, so while an answer grows only its last block is parsed again.
 */
export function markdownBlocks(text: string): string[] {
  if (DEFINITION.test(text)) return [text];
  const blocks: string[] = [];
  let current: string[] = [];
  let inFence = false;
  for (const line of text.split('\n')) {
    if (FENCE_LINE.test(line)) inFence = !inFence;
    if (!inFence && line.trim() === '' && current.length > 0) {
      blocks.push(current.join('\n'));
      current = [];
      continue;
    }
    if (line.trim() !== '' || current.length > 0) current.push(line);
  }
  if (current.length > 0) blocks.push(current.join('\n'));
  return blocks;
}
