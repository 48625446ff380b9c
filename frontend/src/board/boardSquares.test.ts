import { START_FEN } from '../chess';
import { drawnSquares } from './boardSquares';

const at = (fen: string, orientation: 'white' | 'black', square: string) => drawnSquares(fen, orientation).find((s) => s.square === square);
const rankText = (fen: string, orientation: 'white' | 'black', row: number) =>
  drawnSquares(fen, orientation)
    .slice(row * 8, row * 8 + 8)
    .map((s) => s.piece ?? '.')
    .join(' ');

describe('drawn squares', () => {
  it.each([
    ['white: a8 first, Black at the top', 'white', 0, 'bR bN bB bQ bK bB bN bR'],
    ['white: White at the bottom', 'white', 7, 'wR wN wB wQ wK wB wN wR'],
    ['black: h1 first, White at the top, mirrored', 'black', 0, 'wR wN wB wK wQ wB wN wR'],
    ['black: empty middle', 'black', 3, '. . . . . . . .'],
  ] as const)('%s', (_name, orientation, row, text) => {
    expect(rankText(START_FEN, orientation, row)).toBe(text);
  });

  it('colours squares as a board does and writes ranks on the left edge, files on the bottom edge', () => {
    expect(at(START_FEN, 'white', 'a1')).toEqual({ square: 'a1', light: false, piece: 'wR', rank: '1', file: 'a' });
    expect(at(START_FEN, 'white', 'h8')).toEqual({ square: 'h8', light: false, piece: 'bR', rank: null, file: null });
    expect(at(START_FEN, 'black', 'h8')).toEqual({ square: 'h8', light: false, piece: 'bR', rank: '8', file: 'h' });
    expect(at(START_FEN, 'black', 'e4')).toMatchObject({ light: true, piece: null, rank: null, file: null });
  });

  it('reads a placement alone, and leaves what it cannot read empty', () => {
    expect(rankText('4k3/8/8/8/8/8/8/4K3', 'white', 7)).toBe('. . . . wK . . .');
    expect(rankText('4k3/x?x/8', 'white', 1)).toBe('. . . . . . . .');
    expect(rankText('4k3/8/8/8/8/8/8/4K3', 'white', 0)).toBe('. . . . bK . . .');
  });
});
