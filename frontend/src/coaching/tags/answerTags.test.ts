import { START_FEN } from '../../chess';
import { parseAnswerTags } from './answerTags';
import { parseArrows } from './arrows';
import { unwrapErrorDetail } from './errorDetail';
import { repairPartialMarkdown } from './markdownRepair';
import { splitAnswer } from './placeholders';
import { parseStreamingTags } from './streamingTags';

const FEN = '8/8/8/4k3/8/8/4P3/4K3 w - - 0 1';
const lines = (value: unknown) => encodeURIComponent(JSON.stringify(value));

describe('parseAnswerTags', () => {
  it('reads a single-line sequence from its attributes and leaves a placeholder', () => {
    const { text, enrichments } = parseAnswerTags('Play this:\n<sequence id="s1" moves="e2e4, e7e5" label="Main"/>\nDone.', FEN);
    expect(text).toBe('Play this:\n｢s1｣\nDone.');
    expect(enrichments).toEqual([
      {
        type: 'sequence',
        id: 's1',
        startFen: FEN,
        lines: [{ lineType: 'best_engine', movesUci: ['e2e4', 'e7e5'], label: 'Main', isDefault: true }],
      },
    ]);
  });

  it('reads lines JSON in either key form, with per-line annotation overrides', () => {
    const json = lines([
      { line_type: 'game_continuation', moves_uci: ['e2e4'], label: 'Game', annotations: ['a'], is_default: false },
      { lineType: 'alt_engine', movesUci: ['d2d4'], isDefault: true, arrows: [[{ from_square: 'd2', to_square: 'd4' }]] },
      {},
    ]);
    const { enrichments } = parseAnswerTags(
      `<sequence id="s" startFen="${START_FEN}" startNodeId="3" startMoveIndex="-1" detached="true" ann1="x|y" linesJson="${json}"/>`,
      FEN,
    );
    expect(enrichments[0]).toEqual({
      type: 'sequence',
      id: 's',
      startFen: START_FEN,
      detached: true,
      startNodeId: 3,
      startMoveIndex: -1,
      lines: [
        { lineType: 'game_continuation', movesUci: ['e2e4'], label: 'Game', annotations: ['a'], isDefault: false },
        { lineType: 'alt_engine', movesUci: ['d2d4'], label: '', annotations: ['x', 'y'], arrows: [[{ from: 'd2', to: 'd4', color: 'blue' }]], isDefault: true },
        { lineType: 'best_engine', movesUci: [], label: '', isDefault: false },
      ],
    });
  });

  it.each([
    ['not percent-encoding', '%E0%A4%A'],
    ['not JSON', lines('{oops').slice(0, -3) + 'zz'],
    ['not a list', lines({ moves_uci: ['e2e4'] })],
    ['an empty list', lines([])],
    ['a list of non-objects', lines([1, 2])],
  ])('falls back to the single-line attributes when the lines JSON is %s', (_, json) => {
    const { enrichments } = parseAnswerTags(`<sequence id="s" linesJson="${json}" moves="g1f3"/>`, FEN);
    expect(enrichments).toEqual([expect.objectContaining({ lines: [expect.objectContaining({ movesUci: ['g1f3'], label: 'Line' })] })]);
  });

  it('takes lines from the registry, as text or record, when the tag has none', () => {
    const registry = { a: lines([{ moves_uci: ['e2e4'] }]), b: { linesJson: lines([{ moves_uci: ['d2d4'] }]) } };
    const { enrichments } = parseAnswerTags('<sequence id="a"/> <sequence id="b"/> <sequence id="c"/>', '', registry);
    expect(enrichments.map((e) => e.type === 'sequence' && e.lines[0].movesUci)).toEqual([['e2e4'], ['d2d4'], []]);
    expect(enrichments.map((e) => e.type === 'sequence' && e.startFen)).toEqual(['', '', '']);
  });

  it('reads follow-ups and position chips, chips first', () => {
    const { text, enrichments } = parseAnswerTags(
      'See <followup id="f" questions=" Why? || How? " fen="x" seq="s1" move="2"/> and <boardpos id="b1" ref="r1"> the\nknight jump </boardpos>.',
      FEN,
    );
    expect(text).toBe('See｢f｣ and ｢b1｣.');
    expect(enrichments).toEqual([
      { type: 'boardpos', id: 'b1', ref: 'r1', displayText: 'the\nknight jump' },
      { type: 'followup', id: 'f', questions: ['Why?', 'How?'], fen: 'x', seqId: 's1', seqMoveIndex: 2 },
    ]);
  });

  it.each([
    ['a sequence without id', 'A <sequence moves="e2e4"/>B', 'AB'],
    ['a followup without id', 'A<followup questions="q"/>B', 'AB'],
    ['an id holding a placeholder bracket', 'A<sequence id="x｣" moves="e2e4"/>B', 'AB'],
    ['a boardpos without ref (keeps its text)', 'A <boardpos id="b">knight</boardpos> B', 'A knight B'],
    ['an unquoted FEN with slashes', 'A<sequence id="s" startFen=8/8/8 moves="e2e4"/>B', 'AB'],
    ['single-quoted attributes (not read)', "A<sequence id='s' moves='e2e4'/>B", 'AB'],
    ['HTML in the answer', 'A<script>alert(1)</script><img src=x onerror="x()">B', 'Aalert(1)B'],
    ['an unfinished tag', 'A <sequence id="s" moves="e2e4"', 'A <sequence id="s" moves="e2e4"'],
    ['a stray closing tag', 'A</boardpos> B', 'A B'],
  ])('drops or keeps as text %s', (_, input, expected) => {
    const { text, enrichments } = parseAnswerTags(input, FEN);
    expect(text).toBe(expected);
    expect(enrichments).toEqual([]);
  });

  it('copes with a 200 KB answer full of tags and stray brackets', () => {
    const unit = 'Some **text** <b>bold</b> <sequence id="s" moves="e2e4"/> < > <sequence broken ' + ' \t'.repeat(40) + '\n';
    const answer = unit.repeat(Math.ceil(200_000 / unit.length));
    const { text, enrichments } = parseAnswerTags(answer, FEN);
    expect(enrichments.length).toBeGreaterThan(1000);
    expect(text).not.toContain('<b>');
  });
});

describe('parseStreamingTags', () => {
  const tag = '<sequence id="s2" moves="e2e4,e7e5"/>';

  it.each([
    ['a sequence still missing its id', 'Look: <sequence moves="e2', 'Look: ｟__partial_seq__｠', ['__partial_seq__']],
    ['a sequence whose id has arrived', 'Look: <sequence id="s2" mov', 'Look: ｟s2｠', ['s2']],
    ['a complete sequence (with the blanks before it)', `Look: ${tag}`, 'Look:｢s2｣', []],
    ['an unfinished followup (kept until complete)', 'Q <followup id="f" que', 'Q <followup id="f" que', []],
    ['a complete followup (removed)', 'Q <followup id="f" questions="a"/>!', 'Q!', []],
    ['a complete chip (plain text)', 'At <boardpos id="b" ref="r"> move 12 </boardpos>.', 'At move 12.', []],
  ])('%s', (_, input, text, pending) => {
    const parsed = parseStreamingTags(input, FEN);
    expect(parsed.text).toBe(text);
    expect([...parsed.pending]).toEqual(pending);
  });

  it('records complete sequences with the given start position', () => {
    const { sequences } = parseStreamingTags(`x ${tag}`, FEN);
    expect(sequences.get('s2')).toMatchObject({ startFen: FEN, lines: [{ movesUci: ['e2e4', 'e7e5'] }] });
  });
});

describe('parseArrows', () => {
  it.each([
    ['', undefined],
    ['e2-e4;g8-f6:red', [[{ from: 'e2', to: 'e4', color: 'blue' }], [{ from: 'g8', to: 'f6', color: 'red' }]]],
    [' ;g8-f6', [[], [{ from: 'g8', to: 'f6', color: 'blue' }]]],
    ['e2-e44, d2-d4:green ,x,a1-b2 :red', [[{ from: 'd2', to: 'd4', color: 'green' }]]],
    ['e2e4;;', undefined],
  ])('%j', (input, expected) => {
    expect(parseArrows(input)).toEqual(expected);
  });
});

describe('repairPartialMarkdown', () => {
  it.each([
    ['an open fence only gets its fence closed', 'x\n```js\nconst a = **b', 'x\n```js\nconst a = **b\n```'],
    ['a closed fence is left alone', '```\na\n```\n', '```\na\n```\n'],
    ['a link whose address is arriving is dropped', 'See [the line](https://exa', 'See '],
    ['a finished link stays', 'See [x](y) now', 'See [x](y) now'],
    ['bold done, italic open', '**a** and *b', '**a** and *b*'],
    ['bold and underscore-bold open', '**a __b', '**a __b**__'],
    ['strike, code and underscore', '~~a `b _c', '~~a `b _c~~_`'],
    ['three stars count as bold then italic', '***a', '***a***'],
    ['an italic is closed before the blank that ends the text', '_Composed at ', '_Composed at_ '],
    ['a marker just opened waits for its text', '**a** and _', '**a** and '],
    ['an open italic and a marker just opened', '*b and _', '*b and* '],
    ['a closing fence at the end stays', 'x\n```\na\n```', 'x\n```\na\n```'],
  ])('%s', (_, input, expected) => {
    expect(repairPartialMarkdown(input)).toBe(expected);
  });
});

describe('unwrapErrorDetail', () => {
  it.each([
    ['HTTP 404: {"detail":"Thread not found"}', 'Thread not found'],
    ['HTTP 500: {"detail":"multi\\nline"}', 'multi\nline'],
    ['HTTP 500: {"detail":""}', 'HTTP 500: {"detail":""}'],
    ['HTTP 502: <html>bad gateway</html>', 'HTTP 502: <html>bad gateway</html>'],
    // A refused question (too long, say) reads as the service's reason, not as its JSON.
    ['HTTP 422: {"detail":[{"loc":["body","message"],"msg":"String should have at most 4000 characters"}]}', 'String should have at most 4000 characters'],
    ['HTTP 422: {"detail":[{"loc":["body"]}]}', 'Error 422'],
    ['HTTP 422: {"detail":[]}', 'HTTP 422: {"detail":[]}'],
    ['HTTP 409: {"detail":{"code":"busy"}}', '{"code":"busy"}'],
    ['HTTP 404: {"detail":null}', 'HTTP 404: {"detail":null}'],
    ['Request failed: connection refused', 'Request failed: connection refused'],
  ])('%s', (input, expected) => {
    expect(unwrapErrorDetail(input)).toBe(expected);
  });
});

describe('splitAnswer', () => {
  it('splits text runs from slots and pending slots, keeping chosen ids inside the text', () => {
    expect(splitAnswer('a ｢s1｣ b ｢c1｣ c｟p｠', (id) => id === 'c1')).toEqual([
      { kind: 'text', text: 'a ' },
      { kind: 'slot', id: 's1' },
      { kind: 'text', text: ' b ｢c1｣ c' },
      { kind: 'pending', id: 'p' },
    ]);
  });
});
