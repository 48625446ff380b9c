/** `text` cut to at most `limit` characters (code points), ending with "…" when it was longer. */
export function cutText(text: string, limit: number): string {
  const chars = Array.from(text);
  return chars.length <= limit ? text : `${chars.slice(0, limit - 1).join('')}…`;
}
