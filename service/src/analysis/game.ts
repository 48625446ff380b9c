// Reading a game's main line from PGN text.
import type { Chess } from 'chess.js';
import { readGame } from '../chess/pgn.js';
import { PositionError, TooLargeError } from './position.js';

export interface GameMove {
  san: string;
  uci: string;
  fenBefore: string;
  fenAfter: string;
  white: boolean;
}

export interface ParsedGame {
  headers: Record<string, string>;
  startFen: string;
  moves: GameMove[];
  /** "1-0", "0-1", "1/2-1/2" or "*". */
  result: string;
  finalFen: string;
}

/** WhiteElo → white_elo; placeholder values ("?", "????.??.??") are left out. */
function headerRecord(raw: Record<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(raw)) {
    if (!v || /^[?.]*$/.test(v)) continue;
    out[k.replace(/([a-z])([A-Z])/g, '$1_$2').toLowerCase()] = v;
  }
  return out;
}

function resultOf(chess: Chess, header: string | undefined): string {
  if (header && ['1-0', '0-1', '1/2-1/2'].includes(header)) return header;
  if (chess.isCheckmate()) return chess.turn() === 'w' ? '0-1' : '1-0';
  if (chess.isDraw()) return '1/2-1/2';
  return '*';
}

/** Reads a game's main line; a PositionError (TooLargeError for an over-long game) says why not. */
export async function parseGame(pgn: unknown): Promise<ParsedGame> {
  if (typeof pgn !== 'string' || pgn.trim() === '') throw new PositionError('PGN text is required');
  const read = await readGame(pgn.trim());
  if (!read.ok) throw read.tooLarge ? new TooLargeError(read.error) : new PositionError(read.error);
  const { headers, startFen, moves, final } = read.value;
  return {
    headers: headerRecord(headers),
    startFen,
    moves: moves.map((m) => ({ san: m.san, uci: m.lan, fenBefore: m.before, fenAfter: m.after, white: m.color === 'w' })),
    result: resultOf(final, headers.Result),
    finalFen: final.fen(),
  };
}

/** Same game text → same key, whatever the spacing. */
export function gameKey(pgn: string): string {
  return pgn.trim().replace(/\r\n?/g, '\n').replace(/[ \t]+/g, ' ');
}
