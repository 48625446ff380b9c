// Analysis records and the event streams of analysis jobs and coach answers (snake_case as on
// the wire; scores are from White's side unless named otherwise).
import type { Platform } from './accounts.js';

export type Qualitative =
  | 'decisive_white' | 'winning_white' | 'better_white' | 'slight_white' | 'equal'
  | 'slight_black' | 'better_black' | 'winning_black' | 'decisive_black';

export interface StockfishLine {
  /** 1 is the best. */
  rank: number;
  move_uci: string;
  move_san: string;
  score_cp: number | null;
  /** Positive when White mates. */
  score_mate: number | null;
  /** The line in UCI form, beginning with the candidate move. */
  pv: string[];
}

export interface StockfishResult {
  computed_for_fen: string;
  qualitative: Qualitative;
  score_cp: number | null;
  score_mate: number | null;
  depth: number;
  lines: StockfishLine[];
}

export type GamePhase = 'opening' | 'middlegame' | 'endgame' | 'late_endgame';

export interface MotifDetail {
  motif: 'fork' | 'pin' | 'free_piece';
  /** The side that profits. */
  side: 'white' | 'black';
  /** The square of the forking, pinning or capturing piece (after the move for a move). */
  square: string;
  targets: string[];
  /** The move that creates the motif, when it is not on the board yet. */
  move_san?: string;
}

export interface PawnFeatures {
  passed: string[];
  isolated: string[];
  doubled: string[];
}

export interface KingFeatures {
  square: string;
  king_exposure_score: number;
  castled: boolean;
}

export interface PositionFeatures {
  tactical_motifs: {
    forks_white: boolean;
    forks_black: boolean;
    pins_white: boolean;
    pins_black: boolean;
    free_pieces_white: boolean;
    free_pieces_black: boolean;
    details: MotifDetail[];
  };
  material_balance_cp: number;
  pawn_white: PawnFeatures;
  pawn_black: PawnFeatures;
  king_white: KingFeatures;
  king_black: KingFeatures;
  game_phase: GamePhase;
  /** Moves within a small loss of winning chances from the best; null without engine lines. */
  viable_moves_count: number | null;
}

export type MoveQuality = 'best' | 'good' | 'inaccuracy' | 'mistake' | 'blunder';

export interface AnnotatedMove {
  /** 1 is White's first move. */
  half_move: number;
  move_san: string;
  move_uci: string;
  fen_before: string;
  eval_before_cp: number | null;
  eval_after_cp: number | null;
  mate_before: number | null;
  mate_after: number | null;
  best_move_san: string | null;
  move_quality: MoveQuality;
  accuracy: number;
  phase: GamePhase;
}

export interface KeyPosition {
  half_move: number;
  move_san: string;
  fen_before: string;
  axes: ('error' | 'sharpness')[];
  key_reason: string;
}

export interface ErrorSummary {
  blunders_white: number;
  blunders_black: number;
  mistakes_white: number;
  mistakes_black: number;
  inaccuracies_white: number;
  inaccuracies_black: number;
  accuracy_score_white: number | null;
  accuracy_score_black: number | null;
}

export interface GameAnalysisResult {
  pgn_headers: Record<string, string> & { white?: string; black?: string };
  result: string;
  opening_name?: string;
  eco_code?: string;
  error_summary: ErrorSummary;
  annotated_moves: AnnotatedMove[];
  phase_transitions: { half_move: number; phase: GamePhase }[];
  key_positions?: KeyPosition[];
}

/** A position job's `game_summary`. */
export interface GameSummary {
  opening_name?: string;
  eco_code?: string;
  error_summary?: { accuracy_score_white: number | null; accuracy_score_black: number | null };
}

export type PositionJobStatus = 'running' | 'p_quick_done' | 'p_deep_done' | 'done' | 'error';
export type GameJobStatus = 'running' | 'g_evals_done' | 'g_key_positions_done' | 'done' | 'error';

/** POST /analysis/start */
export interface AnalysisStartRequest {
  fen: string;
  pgn?: string | null;
  coaching_session_id?: string | null;
}

export interface AnalysisStartResponse {
  job_id: string;
  status: PositionJobStatus;
  results: { stockfish?: StockfishResult; position_features?: PositionFeatures; sequences?: unknown[] };
}

export type PositionJobEvent =
  | { type: 'stockfish'; eval: StockfishResult }
  | { type: 'position_features'; features: PositionFeatures }
  | { type: 'game_summary'; summary: GameSummary }
  | { type: 'p_quick_done' }
  | { type: 'p_deep_done' }
  | { type: 'done' }
  | { type: 'error'; message: string };

/** POST /game-analysis/start */
export interface GameAnalysisStartRequest {
  pgn: string;
}

export interface GameAnalysisStartResponse {
  job_id: string;
  status: GameJobStatus;
  results: { game_analysis?: GameAnalysisResult };
}

export type GameJobEvent =
  | { type: 'g_evals_done'; data: { game_analysis: GameAnalysisResult } }
  | { type: 'g_key_positions_done'; data: { key_positions: KeyPosition[] } }
  | { type: 'done' }
  | { type: 'error'; message: string };

/** POST /chat/message */
export interface ChatMessageRequest {
  session_id: string;
  message: string;
  fen?: string;
  move_tree?: unknown[] | null;
  active_node_id?: number;
  active_move_index?: number;
}

export interface SequenceRegistryEntry {
  linesJson: string;
  startFen: string;
  startNodeId: number | null;
  startMoveIndex: number | null;
}

export type ChatStreamEvent =
  | { type: 'status'; content: string }
  | { type: 'thinking_start' }
  | { type: 'thinking_end' }
  | { type: 'chunk'; content: string }
  | {
      type: 'done';
      session_id: string;
      assistant_message_id?: string;
      position_library?: Record<string, { node_id: number; move_index: number }>;
      sequence_registry?: Record<string, SequenceRegistryEntry>;
    }
  | { type: 'error'; message: string };

/** POST /auth/platform/validate */
export interface PlatformValidateRequest {
  platform: Platform;
  username: string;
}

/** POST /games/sync */
export interface GameSyncRequest {
  platform: Platform;
  username: string;
  limit?: number;
}

export interface GameSyncResponse {
  platform: Platform;
  username: string;
  fetched: number;
  imported: number;
  skipped_duplicates: number;
}
