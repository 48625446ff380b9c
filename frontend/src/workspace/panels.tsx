// The panels the workspace places but does not own: the coach conversation
// and the analysis views. The workspace takes them from here only, so each
// slot is the one spot where a panel's real component is plugged in.
//
// Slots and their inputs (the workspace renders them as listed):
//
// - CoachPanel({ onPositionPreviewClick? })
//     The conversation column (thread bar, transcript, question box).
//     `onPositionPreviewClick()`: the question box's position preview was
//     clicked; given only by the narrow layout, which then switches to its
//     "Board" tab (the other layouts show the board beside the column).
// - EvalBarSlot({ perspective })
//     The evaluation bar of the current position (reads `stockfishResult`
//     from the store). Shown under the board in the medium and wide layouts
//     when a StockfishResult or PositionFeatures is present.
// - PositionOverviewSlot({ showEvalBar, onHoverMove, perspective })
//     The "Position Overview" and "Candidate Moves" cards of the current
//     position. `showEvalBar`: include the evaluation bar in the card.
//     `onHoverMove(uci | null)`: the candidate move under the pointer (a UCI
//     move such as "e2e4"), null when the pointer leaves; the workspace draws
//     it as an arrow on the main board.
// - GameSummarySlot({ onPreviewFen, perspective })
//     The whole-game cards (error counts, evaluation graph, key positions).
//     `onPreviewFen(fen | null)`: the position under the pointer in the graph
//     or the key positions, null on leave; the workspace lays a preview board
//     of it over the main board.
// - AnalysisControllerSlot()
//     Renders nothing visible; mounted for as long as the workspace is shown,
//     it runs the position and game analyses of the board and releases their
//     streams when unmounted.
//
// `perspective` is the user's side in the game ("white", "black") or null
// when the user did not play it (see `perspectiveFromPgn`).
import { CoachColumn } from '../coaching/conversation';
import { AnalysisController, BoardEvalBar, GameSummaryPanel, PositionOverview } from '../analysis';
import type { Orientation } from '../store';

export type Perspective = Orientation | null;

export interface CoachPanelProps {
  onPositionPreviewClick?(): void;
}

export interface EvalBarSlotProps {
  perspective: Perspective;
}

export interface PositionOverviewSlotProps {
  showEvalBar: boolean;
  onHoverMove(uci: string | null): void;
  perspective: Perspective;
}

export interface GameSummarySlotProps {
  onPreviewFen(fen: string | null): void;
  perspective: Perspective;
}

export function CoachPanel({ onPositionPreviewClick }: CoachPanelProps) {
  return <CoachColumn onPositionPreviewClick={onPositionPreviewClick} />;
}

export function EvalBarSlot({ perspective }: EvalBarSlotProps) {
  return <BoardEvalBar perspective={perspective} />;
}

export function PositionOverviewSlot({ showEvalBar, onHoverMove, perspective }: PositionOverviewSlotProps) {
  return <PositionOverview showEvalBar={showEvalBar} onHoverMove={onHoverMove} perspective={perspective} />;
}

export function GameSummarySlot({ onPreviewFen, perspective }: GameSummarySlotProps) {
  return <GameSummaryPanel onPreviewFen={onPreviewFen} perspective={perspective} />;
}

export function AnalysisControllerSlot() {
  return <AnalysisController />;
}
