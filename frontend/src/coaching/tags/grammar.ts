// The tag patterns of coach answers. Fresh regular expressions per call: global
// patterns carry their position in `lastIndex`.

/** Self-closing sequence and followup tags; group 1 the name, group 2 the attributes. */
export const selfClosingTag = () => /<(sequence|followup)\s+((?:[^"'/]|"[^"]*"|'[^']*')*?)\/>/g;

/** Boardpos elements; group 1 the attributes, group 2 the chip text. */
export const boardposElement = () => /<boardpos\s+((?:[^"'>/]|"[^"]*"|'[^']*')*?)>(.*?)<\/boardpos>/gs;

/** Any other tag, which is removed. */
export const anyTag = () => /<\/?[a-z][a-zA-Z0-9-]*(?:\s[^>]*)?\/?>/g;

/** A sequence tag still arriving at the end of a streamed text. */
export const UNFINISHED_SEQUENCE = /<sequence\b([^>]*)$/;

/** The first double-quoted value of `name` in an attribute text, else "". */
export function attr(attributes: string, name: string): string {
  return new RegExp(`${name}="([^"]*)"`).exec(attributes)?.[1] ?? '';
}

/**
 * Replaces every self-closing sequence or followup tag, together with the blanks and
 * tabs in front of it. The blanks are taken by hand rather than by a leading `[ \t]*`
 * in the pattern, which would make long runs of blanks cost quadratic time.
 */
export function replaceSelfClosingTags(text: string, replace: (name: string, attributes: string) => string): string {
  let out = '';
  let last = 0;
  for (const match of text.matchAll(selfClosingTag())) {
    let start = match.index;
    while (start > last && (text[start - 1] === ' ' || text[start - 1] === '\t')) start--;
    out += text.slice(last, start) + replace(match[1], match[2]);
    last = match.index + match[0].length;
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
