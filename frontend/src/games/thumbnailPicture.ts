// What a card thumbnail draws for a position: the pieces' squares and glyphs, read from the
// FEN's placement field once per position and side and kept for the run.

export interface PlacedPiece {
  /** Column from the viewer's left, 0 to 7. */
  readonly x: number;
  /** Row from the viewer's top, 0 to 7. */
  readonly y: number;
  readonly glyph: string;
  readonly white: boolean;
}

// One glyph shape for both sides (the filled set); the colour tells them apart.
const GLYPHS: Record<string, string> = { k: '♚', q: '♛', r: '♜', b: '♝', n: '♞', p: '♟' };
const LIMIT = 4000;
const known = new Map<string, readonly PlacedPiece[]>();

/** The pieces of a FEN's placement as seen from `orientation`; none for a placement that cannot be read. */
export function placedPieces(fen: string, orientation: 'white' | 'black'): readonly PlacedPiece[] {
  const key = `${orientation} ${fen}`;
  const cached = known.get(key);
  if (cached) return cached;
  const pieces = readPlacement(fen.split(' ')[0] ?? '', orientation);
  // A library far larger than any screen: the oldest positions are read again if they come back.
  if (known.size >= LIMIT) known.delete(known.keys().next().value!);
  known.set(key, pieces);
  return pieces;
}

function readPlacement(placement: string, orientation: 'white' | 'black'): readonly PlacedPiece[] {
  const ranks = placement.split('/');
  if (ranks.length !== 8) return [];
  const pieces: PlacedPiece[] = [];
  for (let rank = 0; rank < 8; rank++) {
    let file = 0;
    for (const ch of ranks[rank]) {
      if (ch >= '1' && ch <= '8') {
        file += Number(ch);
        continue;
      }
      const glyph = GLYPHS[ch.toLowerCase()];
      if (!glyph || file > 7) return [];
      const flip = orientation === 'black';
      pieces.push({ x: flip ? 7 - file : file, y: flip ? 7 - rank : rank, glyph, white: ch !== ch.toLowerCase() });
      file++;
    }
    if (file !== 8) return [];
  }
  return pieces;
}

/** The dark squares as one path in a board of 8 by 8 units (a1 dark from either side). */
export const DARK_SQUARES_PATH = Array.from({ length: 64 }, (_, i) => [i % 8, Math.floor(i / 8)])
  .filter(([x, y]) => (x + y) % 2 === 1)
  .map(([x, y]) => `M${x} ${y}h1v1h-1z`)
  .join('');
