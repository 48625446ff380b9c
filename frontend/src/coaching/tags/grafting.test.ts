import { START_FEN } from '../../chess';
import { fenAfter, shape, treeOf } from '../../test/trees';
import { anchorMessages, graftSequences, registrySequences, resolveBoardPositions } from './grafting';
import type { Enrichment, SequenceEnrichment } from './types';

const sequence = (id: string, movesUci: string[], extra: Partial<SequenceEnrichment> = {}): SequenceEnrichment => ({
  type: 'sequence',
  id,
  startFen: '',
  lines: [{ lineType: 'best_engine', movesUci, label: '', isDefault: true }],
  ...extra,
});
const encode = (value: unknown) => encodeURIComponent(JSON.stringify(value));

describe('graftSequences', () => {
  const game = treeOf('1. e4 e5 2. Nf3 *');

  it('grafts each line at its start position and anchors the sequence there', () => {
    const { tree, anchors } = graftSequences(game, START_FEN, [
      { contextFen: fenAfter('e4'), enrichments: [sequence('a', ['c7c5', 'g1f3'])] },
      // The third move is illegal, so only the first two are added.
      { contextFen: '', enrichments: [sequence('b', ['b1c3', 'g8f6', 'e1e8', 'f1c4'], { startFen: fenAfter('e4', 'e5') })] },
    ]);
    expect(shape(tree)).toEqual([
      [0, -1, 0, 'e4 e5 Nf3'],
      [1, 0, 1, 'c5 Nf3'],
      [2, 0, 2, 'Nc3 Nf6'],
    ]);
    expect(anchors.get('a')).toEqual({ startNodeId: 0, startMoveIndex: 0, startFen: fenAfter('e4') });
    expect(anchors.get('b')).toEqual({ startNodeId: 0, startMoveIndex: 1, startFen: fenAfter('e4', 'e5') });
  });

  it('takes a given anchor as it stands, and leaves detached and unplaceable sequences alone', () => {
    const { tree, anchors } = graftSequences(game, START_FEN, [
      {
        contextFen: '',
        enrichments: [
          sequence('given', [], { startNodeId: 0, startMoveIndex: 2 }),
          sequence('detached', ['d2d4'], { startFen: START_FEN, detached: true }),
          sequence('elsewhere', ['a7a6'], { startFen: fenAfter('h4') }),
          sequence('nowhere', ['d2d4']),
        ],
      },
    ]);
    expect(tree).toBe(game);
    expect([...anchors]).toEqual([['given', { startNodeId: 0, startMoveIndex: 2, startFen: fenAfter('e4', 'e5', 'Nf3') }]]);
  });
});

describe('registrySequences', () => {
  it('reads the entries it can, in either key form, and skips the rest', () => {
    const fen = fenAfter('e4');
    const sequences = registrySequences({
      a: { linesJson: encode([{ moves_uci: ['e7e5'] }, { movesUci: ['c7c5'] }]), startFen: fen, startNodeId: 0, startMoveIndex: 0 },
      b: encode([{ moves_uci: ['d7d5'] }]),
      notEncoded: { linesJson: '%E0%A4%A', startFen: fen },
      notJson: { linesJson: '{', startFen: fen },
      missing: { startFen: fen },
      empty: null,
    });
    expect(sequences.map((s) => [s.id, s.startFen, s.startNodeId, s.lines.map((l) => l.movesUci)])).toEqual([
      ['a', fen, 0, [['e7e5'], ['c7c5']]],
      ['b', '', undefined, [['d7d5']]],
    ]);
  });
});

describe('anchoring and position chips', () => {
  const chip: Enrichment = { type: 'boardpos', id: 'c', ref: 'r1', displayText: 'there' };
  const messages = [
    { id: 'plain', enrichments: undefined },
    { id: 'answer', enrichments: [sequence('s', []), chip] },
  ];

  it('give new records to the messages they change and keep the others', () => {
    const anchored = anchorMessages(messages, new Map([['s', { startNodeId: 1, startMoveIndex: -1, startFen: 'x' }]]));
    expect(anchored[0]).toBe(messages[0]);
    expect(anchored[1].enrichments?.[0]).toMatchObject({ startNodeId: 1, startMoveIndex: -1, startFen: 'x' });
    expect(anchored[1].enrichments?.[1]).toBe(chip);
    expect(anchorMessages(messages, new Map())[1]).toBe(messages[1]);
  });

  it.each([
    ['a full entry places the chip', { r1: { node_id: 2, move_index: 0 } }, { nodeId: 2, moveIndex: 0 }],
    ['a half entry does not', { r1: { node_id: 2, move_index: null } }, {}],
    ['another ref does not', { r2: { node_id: 2, move_index: 0 } }, {}],
  ])('%s', (_, library, placed) => {
    expect(resolveBoardPositions(messages, library)[1].enrichments?.[1]).toEqual({ ...chip, ...placed });
  });
});
