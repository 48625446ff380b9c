import { describe, expect, it } from 'vitest';
import { START_FEN } from '../chess';
import { placedPieces } from './thumbnailPicture';

const at = (fen: string, orientation: 'white' | 'black') =>
  placedPieces(fen, orientation).map((p) => `${p.x}${p.y}${p.glyph}${p.white ? 'w' : 'b'}`);

describe('placedPieces', () => {
  it.each([
    ['the start position from White', START_FEN, 'white', 32, ['00♜b', '47♚w', '77♜w']],
    ['the start position from Black', START_FEN, 'black', 32, ['77♜b', '30♚w', '00♜w']],
    ['kings only', '8/8/8/4k3/8/8/8/K7 w - - 0 1', 'white', 2, ['43♚b', '07♚w']],
  ] as const)('%s', (_, fen, side, count, expected) => {
    const found = at(fen, side);
    expect(found).toHaveLength(count);
    expect(found).toEqual(expect.arrayContaining([...expected]));
  });

  it.each([
    ['too few ranks', '8/8/8 w - - 0 1'],
    ['a rank too long', 'rnbqkbnrr/8/8/8/8/8/8/8 w - - 0 1'],
    ['a rank too short', '7/8/8/8/8/8/8/8 w - - 0 1'],
    ['an unknown letter', 'x7/8/8/8/8/8/8/8 w - - 0 1'],
    ['nothing', ''],
  ])('draws no pieces for a placement with %s', (_, fen) => {
    expect(placedPieces(fen, 'white')).toEqual([]);
  });

  it('reads a position once per side', () => {
    expect(placedPieces(START_FEN, 'white')).toBe(placedPieces(START_FEN, 'white'));
  });
});
