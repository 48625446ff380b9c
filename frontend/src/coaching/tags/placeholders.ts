// Placeholders that stand for enrichments inside answer text. The four brackets are
// never part of an id, so a placeholder can always be found again.

export const DONE_OPEN = '\uFF62';
export const DONE_CLOSE = '\uFF63';
export const PENDING_OPEN = '\uFF5F';
export const PENDING_CLOSE = '\uFF60';

const BRACKETS = /[\uFF62\uFF63\uFF5F\uFF60]/;

export const placeholder = (id: string) => DONE_OPEN + id + DONE_CLOSE;
export const pendingPlaceholder = (id: string) => PENDING_OPEN + id + PENDING_CLOSE;

/** An id that would break its placeholder is refused. */
export const usableId = (id: string) => id !== '' && !BRACKETS.test(id);

export type AnswerPiece =
  | { kind: 'text'; text: string }
  | { kind: 'slot'; id: string }
  | { kind: 'pending'; id: string };

const PLACEHOLDER = /\uFF62([^\uFF62\uFF63]+)\uFF63|\uFF5F([^\uFF5F\uFF60]+)\uFF60/g;

/**
 * Splits answer text into text runs and placeholders. `keepInText` names ids whose
 * placeholders stay inside the text runs (position chips drawn within their paragraph).
 */
export function splitAnswer(text: string, keepInText: (id: string) => boolean = () => false): AnswerPiece[] {
  const pieces: AnswerPiece[] = [];
  let run = '';
  let last = 0;
  for (const match of text.matchAll(PLACEHOLDER)) {
    const [whole, doneId, pendingId] = match;
    run += text.slice(last, match.index);
    last = match.index + whole.length;
    if (doneId !== undefined && keepInText(doneId)) {
      run += whole;
      continue;
    }
    if (run) pieces.push({ kind: 'text', text: run });
    run = '';
    pieces.push(doneId !== undefined ? { kind: 'slot', id: doneId } : { kind: 'pending', id: pendingId });
  }
  run += text.slice(last);
  if (run) pieces.push({ kind: 'text', text: run });
  return pieces;
}

/** Splits text at finished placeholders, giving plain strings and the ids between them. */
export function splitAtPlaceholders(text: string): (string | { id: string })[] {
  const parts: (string | { id: string })[] = [];
  let last = 0;
  for (const match of text.matchAll(PLACEHOLDER)) {
    if (match[1] === undefined) continue;
    if (match.index > last) parts.push(text.slice(last, match.index));
    parts.push({ id: match[1] });
    last = match.index + match[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts;
}
