// Reading the engine's UCI output. Scores stay as the engine gives them: from the side to move.

export interface UciLine {
  multipv: number;
  depth: number;
  scoreCp: number | null;
  scoreMate: number | null;
  pv: string[];
}

export interface SearchOutput {
  /** Deepest reported line per MultiPV rank, best first. */
  lines: UciLine[];
  bestMove: string | null;
  depth: number;
}

/** One `info` line with a score and a principal variation, or null for any other line. */
export function parseInfoLine(line: string): UciLine | null {
  const t = line.trim().split(/\s+/);
  if (t[0] !== 'info') return null;
  let multipv = 1;
  let depth = 0;
  let scoreCp: number | null = null;
  let scoreMate: number | null = null;
  let pv: string[] | null = null;
  let bound = false;
  for (let i = 1; i < t.length; i++) {
    switch (t[i]) {
      case 'depth': depth = Number(t[++i]); break;
      case 'multipv': multipv = Number(t[++i]); break;
      case 'score': {
        const kind = t[++i];
        const value = Number(t[++i]);
        if (kind === 'cp') scoreCp = value;
        else if (kind === 'mate') scoreMate = value;
        if (t[i + 1] === 'lowerbound' || t[i + 1] === 'upperbound') { bound = true; i++; }
        break;
      }
      case 'pv': pv = t.slice(i + 1); i = t.length; break;
      case 'string': i = t.length; break;
    }
  }
  // Bound scores come from an unfinished aspiration window: not a result to show.
  if (!pv || pv.length === 0 || bound || (scoreCp === null && scoreMate === null)) return null;
  if (!Number.isFinite(depth) || !Number.isFinite(multipv)) return null;
  return { multipv, depth, scoreCp, scoreMate, pv };
}

/** `bestmove e2e4 ponder e7e5` → "e2e4"; "(none)" (no legal move) → null. */
export function parseBestMove(line: string): string | null | undefined {
  const t = line.trim().split(/\s+/);
  if (t[0] !== 'bestmove') return undefined;
  return !t[1] || t[1] === '(none)' ? null : t[1];
}

/** Collects the info lines of one search; the latest line per rank wins. */
export class SearchCollector {
  private byRank = new Map<number, UciLine>();

  add(line: UciLine): void {
    this.byRank.set(line.multipv, line);
  }

  finish(bestMove: string | null): SearchOutput {
    const lines = [...this.byRank.values()].sort((a, b) => a.multipv - b.multipv);
    // A rank reported only at a shallower depth than rank 1 belongs to an older iteration.
    const depth = lines[0]?.depth ?? 0;
    return { lines: lines.filter((l) => l.depth >= depth - 1), bestMove, depth };
  }
}
