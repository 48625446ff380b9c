import { attr, removeOtherTags, replaceBoardposElements, replaceSelfClosingTags, unfinishedSequence } from './grammar';
import { pendingPlaceholder, placeholder } from './placeholders';
import { parseSequenceTag } from './sequenceTag';
import type { SequenceEnrichment } from './types';

export interface StreamingParse {
  text: string;
  /** Completed sequences by id. */
  sequences: Map<string, SequenceEnrichment>;
  /** Ids of sequence tags still arriving. */
  pending: Set<string>;
}

/** The id shown for a sequence tag whose id has not arrived yet. */
export const PARTIAL_SEQUENCE_ID = '__partial_seq__';

// A streamed answer is read again on every frame, and its finished sequence tags come out
// as the same records each time, so the boards drawing them are left alone.
const sequenceCache = new Map<string, SequenceEnrichment | null>();
const CACHE_LIMIT = 256;

function cachedSequence(attributes: string, startFen: string): SequenceEnrichment | null {
  const key = `${startFen}\u0000${attributes}`;
  let sequence = sequenceCache.get(key);
  if (sequence === undefined) {
    if (sequenceCache.size >= CACHE_LIMIT) sequenceCache.clear();
    sequence = parseSequenceTag(attributes, startFen);
    sequenceCache.set(key, sequence);
  }
  return sequence;
}

/**
 * Reads a growing answer: sequences become placeholders as soon as their tag is complete,
 * position chips show as plain text and follow-ups wait for the finished answer.
 */
export function parseStreamingTags(text: string, startFen: string): StreamingParse {
  const sequences = new Map<string, SequenceEnrichment>();
  const pending = new Set<string>();

  const withoutChips = replaceBoardposElements(text, (_attributes, inner) => inner.trim());
  const withTags = replaceSelfClosingTags(withoutChips, (name, attributes) => {
    if (name !== 'sequence') return '';
    const sequence = cachedSequence(attributes, startFen);
    if (!sequence) return '';
    sequences.set(sequence.id, sequence);
    return placeholder(sequence.id);
  });
  let clean = removeOtherTags(withTags);

  const unfinished = unfinishedSequence(clean);
  if (unfinished) {
    const id = attr(unfinished.attributes, 'id').replace(/[\uFF62\uFF63\uFF5F\uFF60]/g, '') || PARTIAL_SEQUENCE_ID;
    clean = clean.slice(0, unfinished.index) + pendingPlaceholder(id);
    pending.add(id);
  }
  return { text: clean, sequences, pending };
}
