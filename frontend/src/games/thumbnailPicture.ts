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

/** The parts of a 2D canvas context a thumbnail is drawn with. */
export type ThumbnailPen = Pick<
  CanvasRenderingContext2D,
  'fillStyle' | 'strokeStyle' | 'lineWidth' | 'lineJoin' | 'font' | 'textAlign' | 'textBaseline' | 'fillRect' | 'fillText' | 'strokeText'
>;

/** The squares' colours, as the page's theme gives them. */
export interface SquareColours {
  readonly light: string;
  readonly dark: string;
}

export const PIECE_FONT = "'DejaVu Sans', 'Noto Sans Symbols 2', 'Segoe UI Symbol', sans-serif";
const BLACK_PIECE = '#111';
const WHITE_PIECE = '#fff';

/**
 * Draws a position into a square of `pixels` on a side: the squares, then each piece's glyph,
 * white ones with a dark outline under their fill.
 */
export function drawThumbnail(pen: ThumbnailPen, pieces: readonly PlacedPiece[], pixels: number, colours: SquareColours): void {
  const unit = pixels / 8;
  pen.fillStyle = colours.light;
  pen.fillRect(0, 0, pixels, pixels);
  pen.fillStyle = colours.dark;
  for (let y = 0; y < 8; y++) {
    for (let x = (y + 1) % 2; x < 8; x += 2) pen.fillRect(x * unit, y * unit, unit, unit);
  }
  pen.font = `${0.8 * unit}px ${PIECE_FONT}`;
  pen.textAlign = 'center';
  pen.textBaseline = 'alphabetic';
  pen.lineJoin = 'round';
  pen.lineWidth = 0.04 * unit;
  pen.strokeStyle = BLACK_PIECE;
  for (const piece of pieces) {
    const x = (piece.x + 0.5) * unit;
    const y = (piece.y + 0.82) * unit;
    if (piece.white) pen.strokeText(piece.glyph, x, y);
    pen.fillStyle = piece.white ? WHITE_PIECE : BLACK_PIECE;
    pen.fillText(piece.glyph, x, y);
  }
}
