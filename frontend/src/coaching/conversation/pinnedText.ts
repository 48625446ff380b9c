/** Text cut to `max` characters, with "…" when it was longer. */
export const cutText = (text: string, max: number) => (text.length > max ? `${text.slice(0, max)}…` : text);
