// Reading PGN and FEN text: validity, the root position and the game facts in the headers.
import { Chess, validateFen } from 'chess.js';
import { normalizeFen, START_FEN } from '../analysis/position.js';

export const MAX_PGN_BYTES = 1024 * 1024;

export type ReadResult<T> = { ok: true; value: T } | { ok: false; error: string; tooLarge?: boolean };

export interface PgnFacts {
  rootFen: string;
  white: string | null;
  black: string | null;
  result: string | null;
  playedAt: string | null;
  timeControl: string | null;
  event: string | null;
  date: string | null;
}

/** A header value, or null for the PGN placeholders ("?", "????.??.??", "-" in names). */
function known(value: string | undefined): string | null {
  const v = value?.trim();
  return v && !/^[?.-]+$/.test(v) ? v : null;
}

const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*']);

/** "2024.03.09" (+ "14:05:00") as an ISO time; null unless the date is complete. */
function playedAt(date: string | null, time: string | null): string | null {
  const d = date && /^(\d{4})\.(\d{2})\.(\d{2})$/.exec(date);
  if (!d) return null;
  const t = time && /^(\d{2}):(\d{2}):(\d{2})$/.test(time) ? time : '00:00:00';
  const iso = `${d[1]}-${d[2]}-${d[3]}T${t}Z`;
  return Number.isNaN(Date.parse(iso)) ? null : new Date(iso).toISOString();
}

export function readPgn(text: string): ReadResult<PgnFacts> {
  if (text.trim() === '') return { ok: false, error: 'PGN is empty' };
  if (Buffer.byteLength(text) > MAX_PGN_BYTES) return { ok: false, error: 'PGN is larger than 1 MiB', tooLarge: true };
  const chess = new Chess();
  try {
    chess.loadPgn(text);
  } catch (err) {
    return { ok: false, error: `Invalid PGN: ${(err as Error).message}` };
  }
  const h = chess.getHeaders();
  const fenHeader = known(h.FEN);
  const timeControl = known(h.TimeControl);
  const result = known(h.Result);
  return {
    ok: true,
    value: {
      rootFen: fenHeader ?? START_FEN,
      white: known(h.White),
      black: known(h.Black),
      result: result && RESULTS.has(result) ? result : null,
      playedAt: playedAt(known(h.UTCDate) ?? known(h.Date), known(h.UTCTime) ?? known(h.Time)),
      timeControl: h.TimeControl?.trim() === '-' ? '-' : timeControl && /^\d+(\+\d+)?$/.test(timeControl) ? timeControl : null,
      event: known(h.Event),
      date: known(h.Date),
    },
  };
}

export function readFen(text: string): ReadResult<string> {
  const fen = normalizeFen(text);
  const check = validateFen(fen);
  return check.ok ? { ok: true, value: fen } : { ok: false, error: check.error ?? 'Invalid FEN' };
}

/** The PGN that stands for a bare position: one FEN header and no moves. */
export function minimalPgn(fen: string): string {
  return `[FEN "${fen}"]\n\n*`;
}

/** "White vs Black", with the event or date when known; null without player names. */
export function suggestedName(facts: PgnFacts): string | null {
  if (!facts.white && !facts.black) return facts.event;
  const players = `${facts.white ?? 'Unknown'} vs ${facts.black ?? 'Unknown'}`;
  const extra = facts.event ?? facts.date;
  return extra ? `${players} (${extra})` : players;
}

/** The side whose header name is one of `usernames` (any letter case), when exactly one is. */
export function colorOf(facts: PgnFacts, usernames: string[]): 'white' | 'black' | null {
  const mine = new Set(usernames.map((u) => u.toLowerCase()));
  const white = !!facts.white && mine.has(facts.white.toLowerCase());
  const black = !!facts.black && mine.has(facts.black.toLowerCase());
  return white === black ? null : white ? 'white' : 'black';
}
