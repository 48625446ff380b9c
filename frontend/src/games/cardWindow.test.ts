import { describe, expect, it } from 'vitest';
import { visibleRows, type GridMeasure } from './cardWindow';

const grid = (viewTop: number, viewHeight = 800): GridMeasure => ({ columns: 4, rowHeight: 300, viewTop, viewHeight });

describe('visibleRows', () => {
  it.each([
    ['not measured: every card', 100, null, { first: 0, last: 100 }],
    ['no visible part yet: every row', 100, grid(0, 0), { first: 0, last: 25 }],
    ['at the top', 2000, grid(0), { first: 0, last: 6 }],
    ['grid still below the visible part', 2000, grid(-1000), { first: 0, last: 3 }],
    ['in the middle', 2000, grid(30_000), { first: 97, last: 106 }],
    ['at the end', 2000, grid(149_500), { first: 495, last: 500 }],
    ['past the end', 40, grid(10_000), { first: 10, last: 10 }],
    ['a last row not full', 41, grid(2700), { first: 6, last: 11 }],
  ] as const)('%s', (_, count, measure, expected) => {
    expect(visibleRows(count, measure, 3)).toEqual(expected);
  });
});
