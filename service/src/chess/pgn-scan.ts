// Splitting PGN text into its headers and the SAN moves of its main line, in one pass
// over the text: no recursion per move or per nested variation, so a long game or deeply
// nested side lines cannot exhaust the stack, and the number of moves is known before
// any of them is played. The pass is cut into slices with turns of the event loop between
// them, so a megabyte of side lines or header lines does not hold up other requests.
import { slicer } from '../util/slices.js';

export interface PgnScan {
  headers: Record<string, string>;
  /** The main line's moves as written (move numbers, comments, NAGs and variations left out). */
  sans: string[];
  /** The game termination marker, when the text has one. */
  termination: string | null;
}

export type ScanResult = { ok: true; value: PgnScan } | { ok: false; error: string; tooLarge?: boolean };

/** Longest piece of the caller's text repeated in an error message. */
const ECHO_LIMIT = 24;
const echo = (token: string) => (token.length > ECHO_LIMIT ? `${token.slice(0, ECHO_LIMIT)}…` : token);

const TERMINATIONS = new Set(['1-0', '0-1', '1/2-1/2', '*']);
const SYMBOL = /[A-Za-z0-9_+#=:\-/]/;

/** A header line longer than this holds no game fact anyone wrote (a FEN is under 100). */
const MAX_HEADER_LENGTH = 4096;
const HEADER = /^\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\\n]|\\.)*)"\s*\]/;

const fail = (error: string): ScanResult => ({ ok: false, error: `Invalid PGN: ${error}` });

/** Characters and tokens handled between two looks at the clock. */
const STEPS_PER_CHECK = 1024;

/** Reads one game; more than `maxPlies` main-line moves is refused before anything else is done. */
export async function scanPgn(text: string, maxPlies: number): Promise<ScanResult> {
  const slices = slicer();
  let steps = 0;
  const headers: Record<string, string> = {};
  const sans: string[] = [];
  let termination: string | null = null;
  let depth = 0; // nesting of variations; only depth 0 is the main line
  let movesStarted = false;
  let i = 0;
  const n = text.length;
  const lineNumber = () => text.slice(0, i).split('\n').length;

  while (i < n) {
    if (++steps % STEPS_PER_CHECK === 0) await slices.pause();
    const ch = text[i];
    if (ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\f' || ch === '\v') {
      i++;
      continue;
    }
    if (termination !== null) return fail(`text after the end of the game (line ${lineNumber()}); send one game at a time`);
    if (ch === '%' && (i === 0 || text[i - 1] === '\n')) {
      const end = text.indexOf('\n', i);
      i = end < 0 ? n : end;
      continue;
    }
    if (ch === ';') {
      const end = text.indexOf('\n', i);
      i = end < 0 ? n : end;
      continue;
    }
    if (ch === '{') {
      const end = text.indexOf('}', i);
      if (end < 0) return fail(`a comment opened on line ${lineNumber()} is never closed`);
      i = end + 1;
      continue;
    }
    if (ch === '[') {
      if (movesStarted) return fail(`a header on line ${lineNumber()} follows the moves`);
      const m = HEADER.exec(text.slice(i, i + MAX_HEADER_LENGTH));
      if (!m) {
        // Well formed but too long, or not a header at all: say which.
        const lineEnd = text.indexOf('\n', i);
        const whole = HEADER.exec(text.slice(i, lineEnd < 0 ? n : lineEnd));
        const named = whole && whole[1].length <= 40 ? `the ${whole[1]} header` : 'the header';
        if (whole) return fail(`${named} on line ${lineNumber()} is longer than ${MAX_HEADER_LENGTH} characters`);
        return fail(`the header on line ${lineNumber()} is not written as [Name "value"]`);
      }
      headers[m[1]] = m[2].replace(/\\(.)/g, '$1');
      i += m[0].length;
      continue;
    }
    movesStarted = true;
    if (ch === '(') {
      depth++;
      i++;
      continue;
    }
    if (ch === ')') {
      if (depth === 0) return fail(`a variation is closed on line ${lineNumber()} that was never opened`);
      depth--;
      i++;
      continue;
    }
    if (ch === '$') {
      const m = /^\$\d+/.exec(text.slice(i, i + 8));
      if (!m) return fail(`a "$" on line ${lineNumber()} is not followed by a number`);
      i += m[0].length;
      continue;
    }
    if (ch === '!' || ch === '?') {
      i++;
      continue;
    }
    if (ch === '*') {
      if (depth === 0) termination = '*';
      i++;
      continue;
    }
    if (ch === '.') {
      i++;
      continue;
    }
    if (!SYMBOL.test(ch)) return fail(`unexpected character "${echo(ch)}" on line ${lineNumber()}`);
    let end = i;
    while (end < n && SYMBOL.test(text[end])) end++;
    let token = text.slice(i, end);
    i = end;
    // A move number, with or without a blank before the move ("12.", "12...", "12.e4").
    const number = /^\d+$/.exec(token);
    if (number) {
      if (text[i] !== '.' && !TERMINATIONS.has(token)) return fail(`"${echo(token)}" on line ${lineNumber()} is not a move`);
      continue;
    }
    if (TERMINATIONS.has(token)) {
      if (depth === 0) termination = token;
      continue;
    }
    if (depth > 0) continue;
    token = token.replace(/^0-0-0(?=$|[+#])/, 'O-O-O').replace(/^0-0(?=$|[+#])/, 'O-O');
    if (!/^(?:O-O(?:-O)?|[KQRBN][a-h]?[1-8]?[x:-]?[a-h][1-8]|[a-h](?:[1-8][x:-]?|[x:])?[a-h]?[1-8](?:=?[QRBNqrbn])?)[+#]?$/.test(token)) {
      return fail(`"${echo(token)}" on line ${lineNumber()} is not a move`);
    }
    sans.push(token);
    if (sans.length > maxPlies) {
      return { ok: false, error: `The game is longer than ${maxPlies} half-moves`, tooLarge: true };
    }
  }
  if (depth > 0) return fail('a variation is never closed');
  return { ok: true, value: { headers, sans, termination } };
}
