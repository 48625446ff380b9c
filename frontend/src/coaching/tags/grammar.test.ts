import { removeOtherTags, replaceBoardposElements, replaceSelfClosingTags, unfinishedSequence } from './grammar';
import { unfinishedLinkStart } from './markdownRepair';

// The readers are hand-written forms of these expressions; on every input they must agree.
const SELF_CLOSING = /[ \t]*<(sequence|followup)\s+((?:[^"'/]|"[^"]*"|'[^']*')*?)\/>/g;
const BOARDPOS = /<boardpos\s+((?:[^"'>/]|"[^"]*"|'[^']*')*?)>(.*?)<\/boardpos>/gs;
const OTHER_TAG = /<\/?[a-z][a-zA-Z0-9-]*(?:\s[^>]*)?\/?>/g;
const UNFINISHED_SEQUENCE = /<sequence\b([^>]*)$/;
const UNFINISHED_LINK = /\[[^\]]*\]\([^)]*$/;

function agreeOn(text: string) {
  expect(replaceSelfClosingTags(text, (name, attributes) => `{${name}|${attributes}}`)).toBe(
    text.replace(SELF_CLOSING, (_, name: string, attributes: string) => `{${name}|${attributes}}`),
  );
  expect(replaceBoardposElements(text, (attributes, inner) => `{${attributes}|${inner}}`)).toBe(
    text.replace(BOARDPOS, (_, attributes: string, inner: string) => `{${attributes}|${inner}}`),
  );
  expect(removeOtherTags(text)).toBe(text.replace(OTHER_TAG, ''));
  const unfinished = UNFINISHED_SEQUENCE.exec(text);
  expect(unfinishedSequence(text)).toEqual(unfinished ? { index: unfinished.index, attributes: unfinished[1] } : null);
  expect(unfinishedLinkStart(text)).toBe(UNFINISHED_LINK.exec(text)?.index ?? -1);
}

// Small pieces that the patterns care about, so random texts hit their corners often.
const PIECES = [
  '<sequence', '<sequence ', '<followup ', '<boardpos ', '<boardpos', '<boardpos id="b" ref="r">', '</boardpos>', '<b>', '</b', '<a-1 x', '<Z>', '<br/>', '< ', '<',
  ' ', '\t', '\n', '"', "'", '/', '/>', '>', '=', 'id="s1"', "x='y'", 'ref="a/b"', 'sequencex', '\u00a0',
  '[', ']', '(', ')', '[x](', ')', 'a', 'Qb',
];

function randomText(seed: number): string {
  // mulberry32: a small seeded generator, so a failing text can be found again by its seed.
  let state = seed;
  const next = (below: number) => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % below;
  };
  let text = '';
  for (let i = next(24); i > 0; i--) text += PIECES[next(PIECES.length)];
  return text;
}

describe('tag readers', () => {
  it.each([
    '<sequence id="s" moves="e2e4"/>',
    '  \t<sequence  id="a/b" />x<followup q="1"/>',
    "<sequence id='a/>' x=\"y\" />",
    '<sequence id="s" / ><sequence id="t"/>',
    '<sequence id="unclosed /> <sequence id="ok"/>',
    '<sequencex id="s"/>',
    '<sequence\nid="s"/>',
    '<boardpos id="b" ref="r">one</boardpos><boardpos id="c">two\nlines</boardpos>',
    '<boardpos id="b" ref="a/b">x</boardpos>',
    '<boardpos id="b">never closed',
    '<boardpos a="<boardpos id="x">in</boardpos>',
    '<a <b> <c d="e>"> </ x> <br/> <br /> <br/ > <A> <1>',
    'text <sequence id="s2" mov',
    'done> <sequence> <sequence_x <sequence',
    'See [a](b) and [c](d',
    '[a]([b](c',
    'x [a] (b',
  ])('agree with the expressions on %j', (text) => agreeOn(text));

  it('agree with the expressions on random texts', () => {
    for (let seed = 1; seed <= 3000; seed++) agreeOn(randomText(seed));
  });

  // Each case repeats its unit to 200 KB; `kept` is what remains of each unit once other tags are removed.
  it.each([
    ['unclosed sequence tags', '<sequence x ', '<sequence x '],
    ['unclosed followups with attributes', '<followup a="b" ', '<followup a="b" '],
    ['chips that never close', '<boardpos id="a" ref="b">x ', 'x '],
    ['unclosed other tags', '<a ', '<a '],
    ['lone quotes inside sequence tags', '<sequence "', '<sequence "'],
    ['link labels without an end', '[', '['],
  ])('read 200 KB of %s in one pass', (_, unit, kept) => {
    const times = Math.ceil(200_000 / unit.length);
    const text = unit.repeat(times);
    const same = (result: string, expected: string) => expect(result === expected, 'text changed').toBe(true);
    same(replaceSelfClosingTags(text, () => ''), text);
    same(replaceBoardposElements(text, () => ''), text);
    same(removeOtherTags(text), kept.repeat(times));
    expect(unfinishedSequence(text)?.index ?? null).toBe(unit.startsWith('<sequence') ? 0 : null);
    expect(unfinishedLinkStart(text)).toBe(-1);
  });
});
