// The tag grammar of coach answers. Each reader below gives exactly the matches of the
// regular expression quoted above it, scanning left to right without overlap as a global
// replace would. They are written out by hand because those expressions backtrack: an
// answer holding many tags that never close ("<sequence x <sequence x ...") would take
// quadratic time, seconds for a long answer, on every frame of a stream.

const SPACE = /\s/;
const isSpace = (char: string | undefined) => char !== undefined && SPACE.test(char);
const NAME_START = /[a-z]/;
const NAME_CHAR = /[a-zA-Z0-9-]/;
const WORD_CHAR = /\w/;
const SLASH = 0x2f;
const GT = 0x3e;
const DOUBLE_QUOTE = 0x22;
const SINGLE_QUOTE = 0x27;

/**
 * Scans attribute text from `start` (outside quotes): characters other than quotes and
 * "/" or the closer, and quoted runs; gives the index of the closer, or -1. Positions from
 * which a scan failed are marked in `failed`, so a later tag whose text runs into them
 * fails at once instead of scanning the same text again.
 */
function scanAttributes(text: string, start: number, closer: '/>' | '>', failed: Uint8Array): number {
  let at = start;
  let found = -1;
  for (; at < text.length && failed[at] === 0; at++) {
    const char = text.charCodeAt(at);
    if (char === SLASH) {
      if (closer === '/>' && text.charCodeAt(at + 1) === GT) found = at;
      break;
    }
    if (char === GT && closer === '>') {
      found = at;
      break;
    }
    if (char === DOUBLE_QUOTE || char === SINGLE_QUOTE) {
      const close = text.indexOf(text[at], at + 1);
      if (close === -1) break;
      at = close;
    }
  }
  if (found === -1) markFailed(text, start, at, failed);
  return found;
}

/** Marks the positions outside quotes that a failed scan from `start` went through before `stop`. */
function markFailed(text: string, start: number, stop: number, failed: Uint8Array): void {
  for (let at = start; at < stop; at++) {
    failed[at] = 1;
    const char = text.charCodeAt(at);
    if (char === DOUBLE_QUOTE || char === SINGLE_QUOTE) at = text.indexOf(text[at], at + 1);
  }
  if (stop < text.length) failed[stop] = 1;
}

/** `name` directly after the "<" at `index`, followed by at least one blank; the index after the blanks. */
function afterNameAndBlanks(text: string, index: number, name: string): number {
  let at = index + 1 + name.length;
  if (!text.startsWith(name, index + 1) || !isSpace(text[at])) return -1;
  while (isSpace(text[at])) at++;
  return at;
}

export interface SelfClosingTag {
  index: number;
  end: number;
  name: 'sequence' | 'followup';
  attributes: string;
}

/** Self-closing sequence and followup tags: `<(sequence|followup)\s+((?:[^"'/]|"[^"]*"|'[^']*')*?)\/>`. */
export function* selfClosingTags(text: string): Generator<SelfClosingTag> {
  const failed = new Uint8Array(text.length + 1);
  for (let index = text.indexOf('<'); index !== -1; index = text.indexOf('<', index + 1)) {
    const name = text.startsWith('sequence', index + 1) ? 'sequence' : 'followup';
    const start = afterNameAndBlanks(text, index, name);
    if (start === -1) continue;
    const closer = scanAttributes(text, start, '/>', failed);
    if (closer === -1) continue;
    yield { index, end: closer + 2, name, attributes: text.slice(start, closer) };
    index = closer + 1;
  }
}

const BOARDPOS_CLOSE = '</boardpos>';

/** Boardpos elements, `<boardpos\s+((?:[^"'>/]|"[^"]*"|'[^']*')*?)>(.*?)<\/boardpos>` with `.` taking line breaks. */
export function replaceBoardposElements(text: string, replace: (attributes: string, inner: string) => string): string {
  const failed = new Uint8Array(text.length + 1);
  const lastClose = text.lastIndexOf(BOARDPOS_CLOSE);
  let out = '';
  let last = 0;
  for (let index = text.indexOf('<'); index !== -1; index = text.indexOf('<', index + 1)) {
    const start = afterNameAndBlanks(text, index, 'boardpos');
    if (start === -1) continue;
    const closer = scanAttributes(text, start, '>', failed);
    if (closer === -1 || lastClose <= closer) continue;
    const close = text.indexOf(BOARDPOS_CLOSE, closer + 1);
    out += text.slice(last, index) + replace(text.slice(start, closer), text.slice(closer + 1, close));
    last = close + BOARDPOS_CLOSE.length;
    index = last - 1;
  }
  return out + text.slice(last);
}

/** Removes every other tag: `<\/?[a-z][a-zA-Z0-9-]*(?:\s[^>]*)?\/?>`. */
export function removeOtherTags(text: string): string {
  // The next ">" at or after a position; looked up afresh only once the last one is passed.
  let nextGt = -1;
  let nextGtFrom = Infinity;
  const gtFrom = (from: number) => {
    if (from < nextGtFrom || (nextGt !== -1 && nextGt < from)) {
      nextGt = text.indexOf('>', from);
      nextGtFrom = from;
    }
    return nextGt;
  };

  let out = '';
  let last = 0;
  for (let index = text.indexOf('<'); index !== -1; index = text.indexOf('<', index + 1)) {
    let at = index + 1;
    if (text[at] === '/') at++;
    if (!NAME_START.test(text[at] ?? '')) continue;
    at++;
    while (NAME_CHAR.test(text[at] ?? '')) at++;
    let end = -1;
    if (isSpace(text[at])) {
      const gt = gtFrom(at);
      if (gt !== -1) end = gt + 1;
    } else if (text[at] === '>') {
      end = at + 1;
    } else if (text[at] === '/' && text[at + 1] === '>') {
      end = at + 2;
    }
    if (end === -1) continue;
    out += text.slice(last, index);
    last = end;
    index = end - 1;
  }
  return out + text.slice(last);
}

/** A sequence tag still arriving at the end of a streamed text, `<sequence\b([^>]*)$`: its index and attribute text. */
export function unfinishedSequence(text: string): { index: number; attributes: string } | null {
  const opening = '<sequence';
  for (let index = text.indexOf(opening, text.lastIndexOf('>') + 1); index !== -1; index = text.indexOf(opening, index + 1)) {
    const after = index + opening.length;
    if (!WORD_CHAR.test(text[after] ?? '')) return { index, attributes: text.slice(after) };
  }
  return null;
}

const attributePatterns = new Map<string, RegExp>();

/** The first double-quoted value of `name` in an attribute text, else "". */
export function attr(attributes: string, name: string): string {
  let pattern = attributePatterns.get(name);
  if (!pattern) {
    pattern = new RegExp(`${name}="([^"]*)"`);
    attributePatterns.set(name, pattern);
  }
  return pattern.exec(attributes)?.[1] ?? '';
}

/**
 * Replaces every self-closing sequence or followup tag, together with the blanks and tabs
 * in front of it (the `[ \t]*` that leads the tag pattern).
 */
export function replaceSelfClosingTags(text: string, replace: (name: string, attributes: string) => string): string {
  let out = '';
  let last = 0;
  for (const tag of selfClosingTags(text)) {
    let start = tag.index;
    while (start > last && (text[start - 1] === ' ' || text[start - 1] === '\t')) start--;
    out += text.slice(last, start) + replace(tag.name, tag.attributes);
    last = tag.end;
  }
  return out + text.slice(last);
}

/** The integer (base 10) of an attribute value; absent when empty or unreadable. */
export function intAttr(value: string): number | undefined {
  if (value === '') return undefined;
  const number = Number.parseInt(value, 10);
  return Number.isNaN(number) ? undefined : number;
}

/** A value split at "|", each part trimmed, blank parts dropped. */
export const splitBar = (value: string) => value.split('|').map((part) => part.trim()).filter(Boolean);
