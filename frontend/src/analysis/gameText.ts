// What a game text holds, read without replaying it.
import { isSkippedToken, stripHeaders, tokenizeMoveText } from '../chess/pgnTokens';

/** True when the text has at least one move; a position alone (FEN tag and result) has none. */
export function gameTextHasMoves(pgn: string | null | undefined): boolean {
  if (!pgn) return false;
  return tokenizeMoveText(stripHeaders(pgn)).some((token) => token !== '(' && token !== ')' && !isSkippedToken(token));
}
