import { attr, intAttr, removeOtherTags, replaceBoardposElements, replaceSelfClosingTags, splitBar } from './grammar';
import { placeholder, usableId } from './placeholders';
import { parseSequenceTag } from './sequenceTag';
import type { BoardPosEnrichment, Enrichment, FollowupEnrichment, TagRegistry } from './types';

export interface ParsedAnswer {
  /** The answer with each enrichment's tag replaced by its placeholder and other tags removed. */
  text: string;
  /** Boardpos records first, then sequences and follow-ups, each in text order. */
  enrichments: Enrichment[];
}

/** Reads the tags of a finished or stored answer. */
export function parseAnswerTags(text: string, contextFen: string, registry?: TagRegistry): ParsedAnswer {
  const enrichments: Enrichment[] = [];
  const record = (enrichment: Enrichment) => {
    enrichments.push(enrichment);
    return placeholder(enrichment.id);
  };

  const withChips = replaceBoardposElements(text, (attributes, inner) => {
    const chip = parseBoardPos(attributes, inner);
    return chip ? record(chip) : inner;
  });
  const withTags = replaceSelfClosingTags(withChips, (name, attributes) => {
    const parsed = name === 'sequence' ? parseSequenceTag(attributes, contextFen, registry) : parseFollowup(attributes);
    return parsed ? record(parsed) : '';
  });
  return { text: removeOtherTags(withTags), enrichments };
}

function parseBoardPos(attributes: string, inner: string): BoardPosEnrichment | null {
  const id = attr(attributes, 'id');
  const ref = attr(attributes, 'ref');
  if (!usableId(id) || !ref) return null;
  return { type: 'boardpos', id, ref, displayText: inner.trim() };
}

function parseFollowup(attributes: string): FollowupEnrichment | null {
  const id = attr(attributes, 'id');
  if (!usableId(id)) return null;
  const followup: FollowupEnrichment = { type: 'followup', id, questions: splitBar(attr(attributes, 'questions')) };
  const fen = attr(attributes, 'fen');
  const seqId = attr(attributes, 'seq');
  const seqMoveIndex = intAttr(attr(attributes, 'move'));
  if (fen) followup.fen = fen;
  if (seqId) followup.seqId = seqId;
  if (seqMoveIndex !== undefined) followup.seqMoveIndex = seqMoveIndex;
  return followup;
}
