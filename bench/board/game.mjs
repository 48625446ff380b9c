// A long game with side lines for the board benchmark: a seeded random main line, and
// side lines (some holding side lines of their own) spread along it, written as PGN.
import { createRequire } from 'node:module';

import { seeded } from '../lib/common.mjs';

const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { Chess } = await import(require.resolve('chess.js'));

/** Up to `count` random moves from `fen` that never end the game; null when it gets stuck. */
function randomMoves(fen, count, random, avoid) {
  const board = new Chess(fen);
  const moves = [];
  for (let i = 0; i < count; i++) {
    const options = board.moves().filter((san) => (i > 0 || san !== avoid) && !endsGame(board, san));
    if (options.length === 0) return null;
    const san = options[Math.floor(random() * options.length)];
    board.move(san);
    moves.push(san);
  }
  return moves;
}

function endsGame(board, san) {
  board.move(san);
  const over = board.isCheckmate() || board.isStalemate();
  board.undo();
  return over;
}

function fensAlong(fen, moves) {
  const board = new Chess(fen);
  return [board.fen(), ...moves.map((san) => board.move(san).after)];
}

/** A line: its moves from ply `ply`, with side lines replacing some of them. */
function line(fen, ply, moves) {
  return { fen, ply, moves, fens: fensAlong(fen, moves), sides: new Map() };
}

function addSide(parent, index, length, random) {
  const moves = randomMoves(parent.fens[index], length, random, parent.moves[index]);
  if (!moves) return null;
  const side = line(parent.fens[index], parent.ply + index, moves);
  parent.sides.set(index, [...(parent.sides.get(index) ?? []), side]);
  return side;
}

function writeLine(l) {
  const out = [];
  let resume = true;
  l.moves.forEach((san, i) => {
    const ply = l.ply + i;
    const number = Math.floor(ply / 2) + 1;
    if (ply % 2 === 0) out.push(`${number}.`);
    else if (resume) out.push(`${number}...`);
    out.push(san);
    resume = false;
    for (const side of l.sides.get(i) ?? []) {
      out.push(`(${writeLine(side)})`);
      resume = true;
    }
  });
  return out.join(' ');
}

/** `plies` main-line moves and `sideLines` side lines, a fifth of them inside other side lines. */
export function benchmarkGame({ plies = 300, sideLines = 40, seed = 7 } = {}) {
  const start = new Chess().fen();
  for (let attempt = 0; ; attempt++) {
    const random = seeded(seed + attempt);
    const moves = randomMoves(start, plies, random);
    if (!moves) continue;
    const main = line(start, 0, moves);
    const nested = Math.floor(sideLines / 5);
    const outer = [];
    for (let k = 0; k < sideLines - nested; k++) {
      const index = 1 + Math.floor(((k + 0.5) * (plies - 2)) / (sideLines - nested));
      const side = addSide(main, index, 4 + (k % 4), random);
      if (side) outer.push(side);
    }
    let placed = 0;
    for (let k = 0; k < outer.length && placed < nested; k += Math.max(1, Math.floor(outer.length / nested))) {
      if (addSide(outer[k], 2, 3, random)) placed++;
    }
    if (outer.length + placed < sideLines) continue;
    return { pgn: `[Event "Board benchmark"]\n[White "White"]\n[Black "Black"]\n\n${writeLine(main)} *\n`, plies, sideLines };
  }
}
