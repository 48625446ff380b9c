// The position a game text ends on, for pictures of games; pure, so the library's worker
// and the page's own thread run the same code.
import { Chess } from 'chess.js';
import { rootFenFromPgn } from '../chess';

/** The position after the last move of a PGN; its start position when the rules library refuses it. */
export function finalFenOfPgn(pgn: string): string {
  try {
    const chess = new Chess();
    chess.loadPgn(pgn);
    return chess.fen();
  } catch {
    return rootFenFromPgn(pgn);
  }
}
