import { parseArrows } from './arrows';
import { attr, intAttr } from './grammar';
import { usableId } from './placeholders';
import type { Arrow, SequenceEnrichment, SequenceLine, TagRegistry } from './types';

/** The lines JSON of a registry entry: the text itself, or its `linesJson`. */
export function registryLinesJson(registry: TagRegistry | undefined, id: string): string {
  const entry = registry && Object.hasOwn(registry, id) ? registry[id] : undefined;
  if (typeof entry === 'string') return entry;
  if (entry && typeof entry === 'object' && typeof entry.linesJson === 'string') return entry.linesJson;
  return '';
}

/** Percent-decodes and parses lines JSON; throws on anything but a non-empty list of line objects. */
export function decodeLines(linesJson: string): SequenceLine[] {
  const parsed: unknown = JSON.parse(decodeURIComponent(linesJson));
  if (!Array.isArray(parsed) || parsed.length === 0) throw new Error('no lines');
  return parsed.map(normaliseLine);
}

const record = (value: unknown): Record<string, unknown> => {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new Error('not a line');
  return value as Record<string, unknown>;
};
const strings = (value: unknown): string[] | undefined =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : undefined;
const pick = (line: Record<string, unknown>, snake: string, camel: string) => line[snake] ?? line[camel];

function normaliseLine(value: unknown): SequenceLine {
  const line = record(value);
  const lineType = pick(line, 'line_type', 'lineType');
  const label = line.label;
  const normalised: SequenceLine = {
    lineType: typeof lineType === 'string' ? lineType : 'best_engine',
    movesUci: strings(pick(line, 'moves_uci', 'movesUci')) ?? [],
    label: typeof label === 'string' ? label : '',
    isDefault: pick(line, 'is_default', 'isDefault') === true,
  };
  const annotations = strings(line.annotations);
  if (annotations) normalised.annotations = annotations;
  if (Array.isArray(line.arrows)) normalised.arrows = line.arrows.map(normaliseStep);
  return normalised;
}

function normaliseStep(step: unknown): Arrow[] {
  if (!Array.isArray(step)) return [];
  return step.map((item) => {
    const arrow = record(item);
    const text = (v: unknown) => (typeof v === 'string' ? v : '');
    return {
      from: text(arrow.from ?? arrow.from_square),
      to: text(arrow.to ?? arrow.to_square),
      color: text(arrow.color) || 'blue',
    };
  });
}

/** A sequence tag's record, or null when it has no usable id. */
export function parseSequenceTag(attributes: string, contextFen: string, registry?: TagRegistry): SequenceEnrichment | null {
  const id = attr(attributes, 'id');
  if (!usableId(id)) return null;
  const sequence: SequenceEnrichment = {
    type: 'sequence',
    id,
    startFen: attr(attributes, 'startFen') || contextFen || '',
    lines: linesOf(attributes, id, registry),
  };
  if (attr(attributes, 'detached') === 'true') sequence.detached = true;
  const startNodeId = intAttr(attr(attributes, 'startNodeId'));
  const startMoveIndex = intAttr(attr(attributes, 'startMoveIndex'));
  if (startNodeId !== undefined) sequence.startNodeId = startNodeId;
  if (startMoveIndex !== undefined) sequence.startMoveIndex = startMoveIndex;
  return sequence;
}

function linesOf(attributes: string, id: string, registry: TagRegistry | undefined): SequenceLine[] {
  const linesJson = attr(attributes, 'linesJson') || registryLinesJson(registry, id);
  if (linesJson) {
    try {
      return decodeLines(linesJson).map((line, i) => {
        const ann = attr(attributes, `ann${i}`);
        return ann ? { ...line, annotations: ann.split('|') } : line;
      });
    } catch {
      // Unreadable lines fall back to the single-line attributes.
    }
  }
  const annotations = attr(attributes, 'annotations');
  const line: SequenceLine = {
    lineType: 'best_engine',
    movesUci: attr(attributes, 'moves').split(',').map((move) => move.trim()).filter(Boolean),
    label: attr(attributes, 'label') || 'Line',
    isDefault: true,
  };
  if (annotations) line.annotations = annotations.split('|');
  const arrows = parseArrows(attr(attributes, 'arrows'));
  if (arrows) line.arrows = arrows;
  return [line];
}
