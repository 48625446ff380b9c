import type { UserAccounts } from '../api/wire';
import type { GameAnalysisResult } from '../api/wire/analysis';
import { isOwnName, ownUsernames, pgnHeader } from '../coaching';
import type { Orientation } from '../store';

/** The user's side in the game: the side whose header names one of their own accounts, White first. */
export function perspectiveFromPgn(pgn: string | null | undefined, accounts: UserAccounts | null | undefined): Orientation | null {
  const own = ownUsernames(accounts);
  if (isOwnName(pgnHeader(pgn, 'White'), own)) return 'white';
  if (isOwnName(pgnHeader(pgn, 'Black'), own)) return 'black';
  return null;
}

const SIDE = { white: 'White', black: 'Black' } as const;

/** A side's name from the analysis, else from the board's game text, else the side itself; the user's own reads "You (…)". */
export function playerLabel(
  side: Orientation,
  analysis: GameAnalysisResult | null,
  pgn: string | null | undefined,
  accounts: UserAccounts | null | undefined,
): string {
  const headers = analysis?.pgn_headers ?? {};
  const name = headers[side] || headers[SIDE[side]] || pgnHeader(pgn, SIDE[side]) || null;
  if (!name) return SIDE[side];
  return isOwnName(name, ownUsernames(accounts)) ? `You (${name})` : name;
}

const RESULTS: Record<string, string> = { '1-0': 'White wins', '0-1': 'Black wins', '1/2-1/2': 'Draw' };

export const resultText = (result: string) => RESULTS[result] ?? result;

/** "ECO: name", or the name alone; null without an opening name. */
export function openingText(analysis: Pick<GameAnalysisResult, 'opening_name' | 'eco_code'>): string | null {
  if (!analysis.opening_name) return null;
  return analysis.eco_code ? `${analysis.eco_code}: ${analysis.opening_name}` : analysis.opening_name;
}
