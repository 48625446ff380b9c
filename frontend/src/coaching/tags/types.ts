// Records parsed from the tags of a coach answer; they live in a ChatMessage's `enrichments`.

export interface Arrow {
  from: string;
  to: string;
  color: string;
}

export interface SequenceLine {
  lineType: string;
  movesUci: string[];
  label: string;
  /** Element i describes the position after move i + 1. */
  annotations?: string[];
  /** Element i holds the arrows drawn on the position after move i + 1. */
  arrows?: Arrow[][];
  isDefault: boolean;
}

export interface SequenceEnrichment {
  type: 'sequence';
  id: string;
  startFen: string;
  lines: SequenceLine[];
  /** Not grafted onto the move tree, and its viewer offers no question. */
  detached?: true;
  startNodeId?: number;
  startMoveIndex?: number;
}

export interface FollowupEnrichment {
  type: 'followup';
  id: string;
  questions: string[];
  fen?: string;
  seqId?: string;
  seqMoveIndex?: number;
}

export interface BoardPosEnrichment {
  type: 'boardpos';
  id: string;
  ref: string;
  displayText: string;
  nodeId?: number;
  moveIndex?: number;
}

export type Enrichment = SequenceEnrichment | FollowupEnrichment | BoardPosEnrichment;

/** A sequence id's lines: the percent-encoded lines JSON itself, or a record holding it. */
export type SequenceRegistryValue = string | { linesJson?: unknown };
export type TagRegistry = Readonly<Record<string, SequenceRegistryValue>>;

/** Where a boardpos `ref` sits in the move tree, as the service reports it. */
export type PositionLibrary = Readonly<Record<string, { node_id?: number | null; move_index?: number | null }>>;
