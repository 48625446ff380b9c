import { SMALLEST_BOARD, fittedBoardSize } from './boardFit';

describe('fittedBoardSize', () => {
  it.each([
    ['not measured yet', 0, 0, null],
    ['a wide, tall column: the width less its padding', 300, 900, 280],
    ['a 900 px wide column: the height decides, leaving room below', 900, 700, 500],
    ['the board follows a divider dragged wider', 520, 1000, 500],
    ['a tiny window keeps a usable board', 150, 200, SMALLEST_BOARD],
  ])('%s', (_name, width, height, expected) => {
    expect(fittedBoardSize(width, height)).toBe(expected);
  });
});
