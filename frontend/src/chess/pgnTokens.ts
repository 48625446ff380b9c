// Reading PGN move text: header removal and the tokenizer.

const HEADER_TAG = /\[[^\]]*\]\s*/g;

// Castling is also read written with zeros, as the service reads it when it validates a game: a
// game it takes in must not lose every move after 0-0 on the board.
const TOKEN =
  /(\(|\)|\{[^}]*\}|;[^\n]*|\d+\.+|1-0|0-1|1\/2-1\/2|\*|[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=[NBRQ])?[+#]?|(?:O-O-O|0-0-0)[+#]?|(?:O-O|0-0)[+#]?)/g;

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
