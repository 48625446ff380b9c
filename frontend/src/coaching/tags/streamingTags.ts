import { anyTag, attr, boardposElement, replaceSelfClosingTags, UNFINISHED_SEQUENCE } from './grammar';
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

/**
 * Reads a growing answer: sequences become placeholders as soon as their tag is complete,
 * position chips show as plain text and follow-ups wait for the finished answer.
 */
export function parseStreamingTags(text: string, startFen: string): StreamingParse {
  const sequences = new Map<string, SequenceEnrichment>();
  const pending = new Set<string>();

  const withoutChips = text.replace(boardposElement(), (_element: string, _attributes: string, inner: string) => inner.trim());
  const withTags = replaceSelfClosingTags(withoutChips, (name, attributes) => {
    if (name !== 'sequence') return '';
    const sequence = parseSequenceTag(attributes, startFen);
    if (!sequence) return '';
    sequences.set(sequence.id, sequence);
    return placeholder(sequence.id);
  });
  let clean = withTags.replace(anyTag(), '');

  const unfinished = UNFINISHED_SEQUENCE.exec(clean);
  if (unfinished) {
    const id = attr(unfinished[1], 'id').replace(/[\uFF62\uFF63\uFF5F\uFF60]/g, '') || PARTIAL_SEQUENCE_ID;
    clean = clean.slice(0, unfinished.index) + pendingPlaceholder(id);
    pending.add(id);
  }
  return { text: clean, sequences, pending };
}
