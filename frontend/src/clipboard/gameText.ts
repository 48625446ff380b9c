// Telling a game's text from other text on the clipboard or in a dropped file.

/** The largest game text taken from outside; the host's save command has the same bound. */
export const MAX_GAME_TEXT_BYTES = 8 * 1024 * 1024;

const FEN = /^([1-8pnbrqkPNBRQK]+\/){7}[1-8pnbrqkPNBRQK]+\s+[wb]\s+(?:-|K?Q?k?q?)\s+(?:-|[a-h][36])(?:\s+\d+\s+\d+)?$/;
const TAG_START = /^\[\s*\w+\s+"[^"]*"\s*\]/;
const FIRST_MOVE = /(?:^|\s)1\.\s*(?:[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8]|O-O)/;
// Which sites' games it names is the service's matter, as when it is typed into Add Game.
const ADDRESS = /^https?:\/\/\S+$/i;

export type GameText = { kind: 'pgn' | 'fen' | 'url'; text: string };

/**
 * A FEN (one line, six or four fields), a PGN (tag pairs first, or numbered moves) or a web
 * address alone (a game's page); null for other text.
 */
export function gameTextOf(raw: string): GameText | null {
  const text = raw.trim();
  if (text === '' || new Blob([text]).size > MAX_GAME_TEXT_BYTES) return null;
  if (FEN.test(text)) return { kind: 'fen', text };
  if (ADDRESS.test(text)) return { kind: 'url', text };
  if (TAG_START.test(text) || FIRST_MOVE.test(text)) return { kind: 'pgn', text };
  return null;
}

/** The text of a failure: the host rejects with its error text, the service client with an Error. */
export function failureMessage(failure: unknown, fallback: string): string {
  if (typeof failure === 'string' && failure) return failure;
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

/** The text of a dropped file: UTF-8 only, within the size bound; otherwise an Error naming why. */
export async function readDroppedText(file: Blob): Promise<string> {
  if (file.size > MAX_GAME_TEXT_BYTES) throw new Error(`Failed to read file: it is larger than ${MAX_GAME_TEXT_BYTES / (1024 * 1024)} MiB`);
  const bytes = await new Promise<ArrayBuffer>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(new Error('Failed to read file: the file could not be read'));
    reader.readAsArrayBuffer(file);
  });
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new Error('Failed to read file: stream did not contain valid UTF-8');
  }
}
