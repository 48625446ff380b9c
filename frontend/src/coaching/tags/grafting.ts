import { findPosition, graftUciLine, positionAt, type MoveTree } from '../../chess';
import { decodeLines } from './sequenceTag';
import type { Enrichment, PositionLibrary, SequenceEnrichment } from './types';

/** One answer's enrichments and the position its sequences start from by default. */
export interface AnswerSequences {
  contextFen: string;
  enrichments: readonly Enrichment[];
}

/** Where a sequence starts in the move tree. */
export interface SequenceAnchor {
  startNodeId: number;
  startMoveIndex: number;
  startFen: string;
}

interface WithEnrichments {
  enrichments?: Enrichment[];
}

const isSequence = (enrichment: Enrichment): enrichment is SequenceEnrichment => enrichment.type === 'sequence';

/**
 * Adds the lines of every attached sequence to the tree at the position its start FEN
 * names, and finds each sequence's place in the tree. Returns the same tree when nothing
 * was added.
 */
export function graftSequences(tree: MoveTree, rootFen: string, answers: readonly AnswerSequences[]) {
  let grafted = tree;
  const anchors = new Map<string, SequenceAnchor>();
  for (const { contextFen, enrichments } of answers) {
    for (const sequence of enrichments.filter(isSequence)) {
      if (sequence.detached) continue;
      const startFen = sequence.startFen || contextFen;
      const point =
        sequence.startNodeId !== undefined && sequence.startMoveIndex !== undefined
          ? { nodeId: sequence.startNodeId, moveIndex: sequence.startMoveIndex }
          : startFen
            ? findPosition(grafted, startFen, rootFen)
            : null;
      if (point) {
        anchors.set(sequence.id, {
          startNodeId: point.nodeId,
          startMoveIndex: point.moveIndex,
          startFen: positionAt(grafted, point.nodeId, point.moveIndex, rootFen),
        });
      }
      if (!startFen) continue;
      for (const line of sequence.lines) {
        if (line.movesUci.length > 0) grafted = graftUciLine(grafted, startFen, line.movesUci, rootFen);
      }
    }
  }
  return { tree: grafted, anchors };
}

/** Messages whose sequences carry their anchors; untouched messages are returned as they were. */
export function anchorMessages<M extends WithEnrichments>(messages: readonly M[], anchors: ReadonlyMap<string, SequenceAnchor>): M[] {
  return mapEnrichments(messages, (enrichment) => {
    const anchor = enrichment.type === 'sequence' ? anchors.get(enrichment.id) : undefined;
    return anchor ? { ...enrichment, ...anchor } : enrichment;
  });
}

/** Messages whose position chips know their tree point from the service's position library. */
export function resolveBoardPositions<M extends WithEnrichments>(messages: readonly M[], library: PositionLibrary): M[] {
  return mapEnrichments(messages, (enrichment) => {
    if (enrichment.type !== 'boardpos' || !Object.hasOwn(library, enrichment.ref)) return enrichment;
    const { node_id: nodeId, move_index: moveIndex } = library[enrichment.ref] ?? {};
    if (typeof nodeId !== 'number' || typeof moveIndex !== 'number') return enrichment;
    return { ...enrichment, nodeId, moveIndex };
  });
}

function mapEnrichments<M extends WithEnrichments>(messages: readonly M[], change: (enrichment: Enrichment) => Enrichment): M[] {
  return messages.map((message) => {
    if (!message.enrichments?.length) return message;
    const enrichments = message.enrichments.map(change);
    return enrichments.every((e, i) => e === message.enrichments![i]) ? message : { ...message, enrichments };
  });
}

/** The `done` event's registry entries as sequences; entries whose lines cannot be read are skipped. */
export function registrySequences(registry: Readonly<Record<string, unknown>>): SequenceEnrichment[] {
  const sequences: SequenceEnrichment[] = [];
  for (const [id, value] of Object.entries(registry)) {
    const entry = (value ?? {}) as { linesJson?: unknown; startFen?: unknown; startNodeId?: unknown; startMoveIndex?: unknown };
    try {
      const lines = decodeLines(typeof value === 'string' ? value : String(entry.linesJson));
      const sequence: SequenceEnrichment = { type: 'sequence', id, startFen: typeof entry.startFen === 'string' ? entry.startFen : '', lines };
      if (typeof entry.startNodeId === 'number') sequence.startNodeId = entry.startNodeId;
      if (typeof entry.startMoveIndex === 'number') sequence.startMoveIndex = entry.startMoveIndex;
      sequences.push(sequence);
    } catch {
      // An unreadable entry adds nothing to the tree.
    }
  }
  return sequences;
}
