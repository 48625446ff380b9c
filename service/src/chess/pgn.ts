// Reading PGN and FEN text: validity, the root position, the main line and the game facts
// in the headers.
import { Chess, type Move } from 'chess.js';
import { normalizeFen, START_FEN } from '../analysis/position.js';
import { slicer } from '../util/slices.js';
import { positionProblem } from './legality.js';
import { scanPgn } from './pgn-scan.js';

export const MAX_PGN_BYTES = 1024 * 1024;
/** Longer than any game played over the board, short enough to replay and analyse in bounded time. */
export const MAX_GAME_PLIES = 2000;

export type ReadResult<T> = { ok: true; value: T } | { ok: false; error: string; tooLarge?: boolean };

/** A game read from PGN: its raw headers, legal start position and main line, every move played. */
export interface GameRecord {
  headers: Record<string, string>;
  startFen: string;
  moves: Move[];
  /** The position after the last move, ready for questions such as checkmate. */
  final: Chess;
  termination: string | null;
}

/**
 * Reads one game and plays its main line from its (checked) start position. The moves are
 * played in slices with turns of the event loop between them.
 */
export async function readGame(text: string): Promise<ReadResult<GameRecord>> {
  if (text.trim() === '') return { ok: false, error: 'PGN is empty' };
  if (Buffer.byteLength(text) > MAX_PGN_BYTES) return { ok: false, error: 'PGN is larger than 1 MiB', tooLarge: true };
  const scan = await scanPgn(text, MAX_GAME_PLIES);
  if (!scan.ok) return scan;
  const { sans, termination } = scan.value;
  // The termination marker is the game's result, whatever the Result header says.
  const headers: Record<string, string> = { ...scan.value.headers, Result: termination ?? scan.value.headers.Result ?? '*' };
  const fenHeader = known(headers.FEN);
  if (fenHeader) {
    const problem = positionProblem(fenHeader);
    if (problem) return { ok: false, error: `Invalid PGN: the FEN header is not a legal position (${problem})` };
  }
  const startFen = fenHeader ? normalizeFen(fenHeader) : START_FEN;
  const chess = new Chess(startFen);
  const moves: Move[] = [];
  const slices = slicer();
  for (const san of sans) {
    try {
      moves.push(chess.move(san, { strict: false }));
    } catch {
      const number = chess.moveNumber();
      return { ok: false, error: `Invalid PGN: illegal move ${number}${chess.turn() === 'w' ? '.' : '...'} ${san}` };
    }
    await slices.pause();
  }
  return { ok: true, value: { headers, startFen, moves, final: chess, termination } };
}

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

export async function readPgn(text: string): Promise<ReadResult<PgnFacts>> {
  const game = await readGame(text);
  if (!game.ok) return game;
  const h = game.value.headers;
  const timeControl = known(h.TimeControl);
  const result = known(h.Result);
  return {
    ok: true,
    value: {
      rootFen: game.value.startFen,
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
  const problem = positionProblem(text);
  return problem ? { ok: false, error: problem } : { ok: true, value: normalizeFen(text) };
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
