// Reading PGN move text: header removal and the tokenizer.

const HEADER_TAG = /\[[^\]]*\]\s*/g;

// Moves are also read in the other spellings the service takes when it validates a game (castling
// with zeros, "-" or ":" between the squares, a promotion without "=" or in small letters): a game
// it took in must show the same moves on the board, not lose them or read "Ng1-f3" as f3.
const TOKEN =
  /(\(|\)|\{[^}]*\}|;[^\n]*|\d+\.+|1-0|0-1|1\/2-1\/2|\*|[NBRQK]?[a-h]?[1-8]?[x:-]?[a-h][1-8](?:=?[NBRQnbrq])?[+#]?|(?:O-O-O|0-0-0)[+#]?|(?:O-O|0-0)[+#]?)/g;

const SKIPPED = /^(?:\{|;|\d+\.|1-0$|0-1$|1\/2-1\/2$|\*$)/;

/** The text without its header tags (each with the white space after it), trimmed. */
export function stripHeaders(pgn: string): string {
  return pgn.replace(HEADER_TAG, '').trim();
}

/** Every token of the move text; whatever lies between tokens (glyphs, marks, escapes) is dropped. */
export function tokenizeMoveText(moveText: string): string[] {
  return moveText.match(TOKEN) ?? [];
}

/** Comments, move numbers and results: tokens that carry no move. */
export function isSkippedToken(token: string): boolean {
  return SKIPPED.test(token);
}

/** A move token as the rules library reads it: a capture with "x", a promotion as "=" and a capital. */
export function moveWord(token: string): string {
  return token.replace(':', 'x').replace(/([1-8])=?([nbrqNBRQ])([+#]?)$/, (_all, rank: string, piece: string, mark: string) => `${rank}=${piece.toUpperCase()}${mark}`);
}
