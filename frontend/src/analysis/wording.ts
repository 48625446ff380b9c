// Sentences about the evaluation and the position, named from the user's side when known.
import type { PositionFeatures, StockfishResult } from '../api/wire/analysis';

/** The user's side in the game, or null when the user did not play it. */
export type Perspective = 'white' | 'black' | null;
export type Side = 'white' | 'black';

export function sideName(side: Side, perspective: Perspective | undefined): string {
  if (!perspective) return side === 'white' ? 'White' : 'Black';
  return side === perspective ? 'You' : 'Opponent';
}

export function sidePossessive(side: Side, perspective: Perspective | undefined): string {
  if (!perspective) return side === 'white' ? "White's" : "Black's";
  return side === perspective ? 'Your' : "Opponent's";
}

/** "You have …" for the user's side, else "<name> has …". */
export function sideHas(side: Side, perspective: Perspective | undefined, phrase: string): string {
  return side === perspective ? `You have ${phrase}` : `${sideName(side, perspective)} has ${phrase}`;
}

const FILL: Record<string, number> = {
  decisive_white: 92, winning_white: 80, better_white: 65, slight_white: 57, equal: 50,
  slight_black: 43, better_black: 35, winning_black: 20, decisive_black: 8,
};

/** Width in per cent of White's share of the evaluation bar. */
export function advantageFill(qualitative: string): number {
  return FILL[qualitative] ?? 50;
}

const PHRASE: Record<string, string> = {
  decisive: 'a decisive advantage', winning: 'a winning advantage', better: 'the advantage', slight: 'a slight edge',
};

export function advantageText(qualitative: string, perspective: Perspective | undefined): string {
  if (qualitative === 'equal') return 'Equal position';
  const match = /^(decisive|winning|better|slight)_(white|black)$/.exec(qualitative);
  if (!match) return 'Analyzing…';
  return sideHas(match[2] as Side, perspective, PHRASE[match[1]]);
}

/** `mate` is the mate distance in moves, positive when White mates. */
export function mateText(mate: number, perspective: Perspective | undefined): string {
  const n = Math.abs(mate);
  const mater: Side = mate > 0 ? 'white' : 'black';
  if (!perspective) return `${mater === 'white' ? 'White' : 'Black'} has forced mate in ${n}`;
  return mater === perspective ? `Forced mate in ${n}` : `Opponent has forced mate in ${n}`;
}

export function evalCaption(result: StockfishResult | null, perspective: Perspective | undefined): string {
  if (!result) return 'Analyzing…';
  return result.score_mate !== null && result.score_mate !== undefined
    ? mateText(result.score_mate, perspective)
    : advantageText(result.qualitative, perspective);
}

export type FactorTone = 'accent' | 'warning' | 'success' | 'error' | 'muted';

export interface PositionFactor {
  icon: string;
  text: string;
  tone: FactorTone;
}

const MAX_FACTORS = 4;

const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The few factors worth a line, most telling first (tactics, material, pawns, kings, phase). */
export function positionFactors(features: PositionFeatures | null, perspective: Perspective | undefined): PositionFactor[] {
  if (!features) return [];
  const factors: PositionFactor[] = [];
  const motifs = features.tactical_motifs ?? ({} as Partial<PositionFeatures['tactical_motifs']>);
  if (motifs.free_pieces_white || motifs.free_pieces_black) {
    factors.push({ icon: '⚡', text: "There's a piece that can be taken for free", tone: 'accent' });
  } else if (motifs.forks_white || motifs.forks_black) {
    factors.push({ icon: '⚡', text: 'A fork opportunity is available', tone: 'warning' });
  } else if (motifs.pins_white || motifs.pins_black) {
    factors.push({ icon: '⚡', text: 'A pin opportunity is available', tone: 'warning' });
  }

  const material = num(features.material_balance_cp);
  if (material > 200) factors.push({ icon: '♙', text: sideHas('white', perspective, 'a material advantage'), tone: 'success' });
  else if (material < -200) factors.push({ icon: '♟', text: sideHas('black', perspective, 'a material advantage'), tone: 'error' });

  const passedWhite = features.pawn_white?.passed ?? [];
  const passedBlack = features.pawn_black?.passed ?? [];
  if (passedWhite.length > 0) {
    factors.push({ icon: '↑', text: sideHas('white', perspective, `a passed pawn on ${passedWhite[0]}`), tone: 'success' });
  }
  if (passedBlack.length > 0) {
    factors.push({ icon: '↓', text: sideHas('black', perspective, `a passed pawn on ${passedBlack[0]}`), tone: 'error' });
  }

  const whiteExposure = num(features.king_white?.king_exposure_score);
  const blackExposure = num(features.king_black?.king_exposure_score);
  if (whiteExposure > 3) {
    factors.push({ icon: '🔴', text: `${sidePossessive('white', perspective)} king is under pressure`, tone: 'error' });
  } else if (blackExposure > 3) {
    factors.push({ icon: '🛡', text: `${sidePossessive('black', perspective)} king is exposed`, tone: 'success' });
  } else if (whiteExposure <= 1 && features.king_white?.castled === true) {
    factors.push({ icon: '🛡', text: `${sidePossessive('white', perspective)} king is safely castled`, tone: 'muted' });
  }

  if (factors.length < 2) {
    if (features.game_phase === 'endgame' || features.game_phase === 'late_endgame') {
      factors.push({ icon: '♟', text: 'Endgame — piece activity is key', tone: 'muted' });
    } else if (typeof features.viable_moves_count === 'number' && features.viable_moves_count <= 1) {
      factors.push({ icon: '⚠', text: 'Very few good moves — this is a critical moment', tone: 'warning' });
    }
  }
  return factors.slice(0, MAX_FACTORS);
}
