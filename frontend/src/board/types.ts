import type { ReactNode } from 'react';
import type { MoveInfo, MoveTree } from '../chess';
import type { BoardState, Orientation } from '../store/types';

/** An arrow drawn on a board: from one square to another, in any CSS colour. */
export interface Arrow {
  from: string;
  to: string;
  color: string;
}

export interface BoardViewProps {
  /** The position to show; an unusable FEN shows the standard start position. */
  fen: string;
  /** Used only without a move tree: its main line stands in for the tree's. */
  pgn?: string;
  moveTree?: MoveTree | null;
  /** Default "white". */
  orientation?: Orientation;
  /** Pieces can be dragged to play moves. Default false. */
  interactive?: boolean;
  /** Receives the SAN of a move the user played by dragging. */
  onPlayMove?: (san: string) => void;
  /** The point shown: node. Default 0. */
  activeNodeId?: number;
  /** The point shown: moves of the active node played (0 = its start). Default 0. */
  activeMoveIndex?: number;
  /** Receives (node id, move index; −1 = the node's start) when a navigation button is used. */
  onNavigate?: (nodeId: number, moveIndex: number) => void;
  /** When given, a "Flip board" button is shown and calls it. */
  onFlip?: () => void;
  arrows?: readonly Arrow[];
  /** Further arrows, drawn after `arrows`. */
  hoverArrows?: readonly Arrow[];
  /** Show the navigation buttons and the move label. Default true. */
  showNav?: boolean;
  /** Show file and rank coordinates. Default true. */
  showNotation?: boolean;
  /** The move that led to the position: its squares are outlined. */
  lastMove?: MoveInfo | null;
  /** Maximum board width in pixels; the board fills its container up to it. Default 320. */
  boardMaxWidth?: number;
  /**
   * The board's width in pixels when the caller knows it: the board is drawn at once at that
   * width instead of measuring its container first, which takes another drawing.
   */
  boardWidth?: number;
  /** Controls added after the board's own buttons. */
  controlsExtra?: ReactNode;
}

export interface AnalysisBoardProps {
  /** Default 400. */
  boardMaxWidth?: number;
  /** The board's width when the caller has fitted it to its place; see `BoardViewProps.boardWidth`. */
  boardWidth?: number;
  hoverArrows?: readonly Arrow[];
  /** Controls added after the board's own buttons (the workspace's copy and export). */
  controlsExtra?: ReactNode;
}

export interface BoardSnapshotProps {
  boardState: BoardState;
  arrows?: readonly Arrow[];
  /** Called on a click; without it a click restores the snapshot on the coach board. */
  onClick?: () => void;
  /** Width in pixels; default the full width of the container. */
  size?: number;
  lastMove?: MoveInfo | null;
}

export type MoveListLayout = 'two-column' | 'linear';

export interface MoveListProps {
  /** Default "two-column". */
  layout?: MoveListLayout;
  /** Receives the FEN after a move under the mouse, and null when the mouse leaves it. */
  onHoverFen?: (fen: string | null) => void;
}

export interface KeyPositionBadgeProps {
  axes: readonly string[];
  reason: string;
}
