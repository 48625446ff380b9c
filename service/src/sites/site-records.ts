// Reading the chess sites' game records: every field is checked before it is used, so a record
// of an unexpected shape is left out (or the field ignored) instead of failing the whole answer.

/** A Lichess game of the NDJSON export, as far as it can be used. */
export interface LichessRecord {
  id: string;
  pgn: string;
  variant?: string;
  playedAt?: string;
  timeControl?: string;
}

/** A game of a Chess.com monthly archive, as far as it can be used. */
export interface ChesscomRecord {
  url: string;
  pgn: string;
  rules?: string;
  playedAt?: string;
  timeControl?: string;
}

type Fields = Record<string, unknown>;

const isRecord = (value: unknown): value is Fields => typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value : undefined);
const count = (value: unknown) => (typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : undefined);

/** A list the site sent, or none when it sent something else. */
export const listOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

/** Milliseconds since 1970 as an ISO time; undefined for anything that is not a representable time. */
export function isoTime(ms: unknown): string | undefined {
  if (typeof ms !== 'number' || !Number.isFinite(ms)) return undefined;
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? undefined : date.toISOString();
}

/** Lichess game ids are short runs of letters and digits; they become part of a game's address. */
const LICHESS_ID = /^[A-Za-z0-9]{1,32}$/;

export function lichessRecordOf(value: unknown): LichessRecord | null {
  if (!isRecord(value)) return null;
  const id = text(value.id);
  const pgn = text(value.pgn);
  if (!id || !LICHESS_ID.test(id) || !pgn) return null;
  const clock = isRecord(value.clock) ? value.clock : undefined;
  const initial = count(clock?.initial);
  const increment = count(clock?.increment);
  return {
    id,
    pgn,
    variant: text(value.variant),
    playedAt: isoTime(value.createdAt),
    timeControl: initial !== undefined && increment !== undefined ? `${initial}+${increment}` : undefined,
  };
}

export function chesscomRecordOf(value: unknown): ChesscomRecord | null {
  if (!isRecord(value)) return null;
  const url = text(value.url);
  const pgn = text(value.pgn);
  if (!url || !pgn) return null;
  const end = value.end_time;
  const timeControl = text(value.time_control);
  return {
    url,
    pgn,
    rules: text(value.rules),
    playedAt: typeof end === 'number' ? isoTime(end * 1000) : undefined,
    timeControl: timeControl && /^\d+(\+\d+)?$/.test(timeControl) ? timeControl : undefined,
  };
}
