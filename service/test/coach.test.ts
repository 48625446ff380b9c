import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { PositionFeatures, StockfishResult } from '../../frontend/src/api/wire/analysis.js';
import { positionFeatures } from '../src/analysis/features.js';
import { START_FEN as START } from '../src/analysis/position.js';
import { configureAnalysis } from '../src/analysis/services.js';
import { chunkAnswer, findAskedMove } from '../src/coach/answer.js';
import { composeAnswer, movesText } from '../src/coach/compose.js';
import { fenAt, lastMove, type MoveTreeNode } from '../src/coach/move-tree.js';
import { readStream } from './sse-client.js';
import { startService, type TestService } from './support/service.js';

const AFTER_E4_E5 = 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2';

// The client's tag grammar, as it reads finished answers.
const SELF_CLOSING = /[ \t]*<(sequence|followup)\s+((?:[^"'/]|"[^"]*"|'[^']*')*?)\/>/g;
const BOARDPOS = /<boardpos\s+((?:[^"'>/]|"[^"]*"|'[^']*')*?)>(.*?)<\/boardpos>/gs;
const attr = (text: string, name: string) => new RegExp(`${name}="([^"]*)"`).exec(text)?.[1] ?? '';

const analysis: StockfishResult = {
  computed_for_fen: AFTER_E4_E5,
  qualitative: 'slight_white',
  score_cp: 40,
  score_mate: null,
  depth: 18,
  lines: [
    { rank: 1, move_uci: 'g1f3', move_san: 'Nf3', score_cp: 40, score_mate: null, pv: ['g1f3', 'b8c6', 'f1b5'] },
    { rank: 2, move_uci: 'b1c3', move_san: 'Nc3', score_cp: 25, score_mate: null, pv: ['b1c3', 'g8f6'] },
  ],
};
// e4 e5 played in the main line; a side line 1... c5 from the root.
const tree: MoveTreeNode[] = [
  { nodeId: 0, parentNodeId: -1, edgeNodeIndex: 0, moves: ['e4', 'e5', 'Nf3'] },
  { nodeId: 1, parentNodeId: 0, edgeNodeIndex: 1, moves: ['c5', 'Nf3'] },
];

describe('composed answer', () => {
  const features: PositionFeatures = positionFeatures(AFTER_E4_E5, analysis.lines);
  const answer = composeAnswer({
    fen: AFTER_E4_E5, analysis, features,
    point: { nodeId: 0, moveIndex: 1 },
    previous: { san: 'e5', point: { nodeId: 0, moveIndex: 0 }, analysis: null },
    asked: null,
  });

  it('puts the evaluation in words first', () => {
    expect(answer.text.split('\n')[0]).toBe('**White is slightly better** (+0.4 at depth 18).');
  });

  it('carries the best line and the alternative as one sequence the client can read', () => {
    const tags = [...answer.text.matchAll(SELF_CLOSING)];
    const seq = tags.find((t) => t[1] === 'sequence')!;
    expect(attr(seq[2], 'id')).toBe('main');
    expect(attr(seq[2], 'startFen')).toBe(AFTER_E4_E5);
    const lines = JSON.parse(decodeURIComponent(attr(seq[2], 'linesJson')));
    expect(lines).toEqual([
      expect.objectContaining({ line_type: 'best_engine', moves_uci: ['g1f3', 'b8c6', 'f1b5'], is_default: true }),
      expect.objectContaining({ line_type: 'alt_engine', moves_uci: ['b1c3', 'g8f6'], is_default: false }),
    ]);
    expect(answer.sequenceRegistry.main).toEqual({ linesJson: attr(seq[2], 'linesJson'), startFen: AFTER_E4_E5, startNodeId: 0, startMoveIndex: 1 });
    expect(answer.text).toContain('2. Nf3 Nc6 3. Bb5');
  });

  it('offers follow-up questions and names tree points the library resolves', () => {
    const followup = [...answer.text.matchAll(SELF_CLOSING)].find((t) => t[1] === 'followup')!;
    const questions = attr(followup[2], 'questions').split('|');
    expect(questions).toEqual(['What is the idea behind Nf3?', 'Why is Nf3 better than Nc3?', 'What should Black be careful about here?']);
    const refs = [...answer.text.matchAll(BOARDPOS)].map((m) => attr(m[1], 'ref'));
    expect(refs.sort()).toEqual(['before', 'here']);
    expect(answer.positionLibrary).toEqual({ before: { node_id: 0, move_index: 0 }, here: { node_id: 0, move_index: 1 } });
  });

  it('says what it is', () => {
    expect(answer.text).toMatch(/no language model/);
  });

  it('answers about a move the engine does not like', () => {
    const after: StockfishResult = { ...analysis, score_cp: -180, lines: [{ rank: 1, move_uci: 'd8h4', move_san: 'Qh4', score_cp: -180, score_mate: null, pv: ['d8h4'] }] };
    const text = composeAnswer({
      fen: AFTER_E4_E5, analysis, features, point: null, previous: null,
      asked: { san: 'Ke2', uci: 'e1e2', after },
    }).text;
    expect(text).toContain('**Ke2** is not among the engine\'s top moves: after it the evaluation is -1.8, against +0.4 for Nf3.');
    expect(text).toContain('That costs about 2.2 pawns compared with Nf3.');
    expect(text).not.toMatch(/<boardpos/);
  });
});

describe('question and tree helpers', () => {
  it.each([
    ['What are the ideas behind the move Nf3?', AFTER_E4_E5, 'Nf3'],
    ['is Qh5 too early', AFTER_E4_E5, 'Qh5'],
    ['why not d4', AFTER_E4_E5, 'd4'],
    ['What is the plan?', AFTER_E4_E5, null],
    ['Can I play Nf6?', AFTER_E4_E5, null],
  ])('%s', (question, fen, san) => {
    expect(findAskedMove(question, fen)?.san ?? null).toBe(san);
  });

  it('finds positions and last moves in a tree with a side line', async () => {
    expect(await fenAt(tree, START, { nodeId: 0, moveIndex: 1 })).toBe(AFTER_E4_E5);
    expect(await fenAt(tree, START, { nodeId: 1, moveIndex: 0 })).toBe('rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2');
    expect(await fenAt(tree, START, { nodeId: 7, moveIndex: 0 })).toBeNull();
    expect(lastMove(tree, { nodeId: 1, moveIndex: 0 })).toEqual({ san: 'c5', before: { nodeId: 1, moveIndex: -1 } });
    expect(lastMove(tree, { nodeId: 1, moveIndex: -1 })).toEqual({ san: 'e4', before: { nodeId: 0, moveIndex: -1 } });
    expect(lastMove(tree, { nodeId: 0, moveIndex: -1 })).toBeNull();
  });

  it('numbers moves from the position', () => {
    expect(movesText(AFTER_E4_E5.replace(' w ', ' b ').replace('0 2', '0 12'), ['b8c6', 'g1f3', 'g8f6'])).toBe('12... Nc6 13. Nf3 Nf6');
  });

  it('streams an answer in pieces that keep every tag whole', () => {
    const text = `Some words ${'long '.repeat(30)}<sequence id="s" questions="a b c d e f g h i j k l m n o p q r s t u v w x y z aa bb cc"/> end <boardpos id="x" ref="y">that position</boardpos>.`;
    const pieces = chunkAnswer(text, 20);
    expect(pieces.join('')).toBe(text);
    expect(pieces.length).toBeGreaterThan(5);
    expect(pieces.filter((p) => p.includes('<')).every((p) => /^<.*>$/s.test(p))).toBe(true);
  });
});

describe('streamed coach answer', () => {
  let svc: TestService;
  let token: string;
  let threadId: string;

  beforeAll(async () => {
    svc = await startService();
    configureAnalysis(svc.app.context, { engine: { size: 2 } });
    token = await svc.signUp();
    const session = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START, root_pgn: '1. e4 e5 2. Nf3 *', name: 'Test', game_id: null } });
    const thread = await svc.call('POST', `/coaching-sessions/${session.body.id}/conversations`, { token });
    threadId = thread.body.conversation_id;
  });
  afterAll(() => svc.close());

  it('streams status, thinking, the answer in chunks and done, and stores both messages', async () => {
    const res = await readStream(`${svc.base}/chat/message`, {
      method: 'POST', token,
      body: { session_id: threadId, message: 'What about d4 here?', fen: AFTER_E4_E5, move_tree: tree, active_node_id: 0, active_move_index: 2 },
    });
    expect(res.contentType).toMatch(/^text\/event-stream/);
    const types = res.events.map((e) => e.type);
    expect(types.slice(0, 3)).toEqual(['status', 'thinking_start', 'thinking_end']);
    expect(types.at(-1)).toBe('done');
    expect(types.slice(3, -1).every((t) => t === 'chunk')).toBe(true);
    expect(types.length).toBeGreaterThan(8);
    const text = res.events.filter((e) => e.type === 'chunk').map((e) => e.content).join('');
    expect(text).toContain('### About d4');
    const done = res.events.at(-1);
    expect(done).toMatchObject({ session_id: threadId, assistant_message_id: expect.any(String), position_library: { here: { node_id: 0, move_index: 1 } } });
    expect(Object.keys(done.sequence_registry)).toEqual(expect.arrayContaining(['asked', 'main']));

    const stored = await svc.call('GET', `/chat/sessions/${threadId}/messages`, { token });
    expect(stored.body).toEqual([
      expect.objectContaining({ role: 'user', content: 'What about d4 here?', context_fen: AFTER_E4_E5 }),
      expect.objectContaining({ id: done.assistant_message_id, role: 'assistant', content: text, context_fen: AFTER_E4_E5, sequence_registry: done.sequence_registry }),
    ]);
  });

  it('spaces the pieces of an answer out as a writing coach would, and stores a whole answer its asker left', async () => {
    const ask = { session_id: threadId, message: 'And Nc3?', fen: AFTER_E4_E5 };
    const arrivals: number[] = [];
    const res = await readStream(`${svc.base}/chat/message`, {
      method: 'POST', token, body: ask,
      onEvent: (e) => void (e.type === 'chunk' && arrivals.push(performance.now())),
    });
    const pace = svc.app.context.options.answerPaceMs;
    expect(pace).toBeGreaterThan(0);
    expect(arrivals.length).toBeGreaterThan(3);
    // Timers may fire late, never early.
    expect(arrivals.at(-1)! - arrivals[0]).toBeGreaterThanOrEqual((arrivals.length - 1) * pace * 0.9);
    const whole = res.events.filter((e) => e.type === 'chunk').map((e) => e.content).join('');

    const answers = async (): Promise<string[]> =>
      (await svc.call('GET', `/chat/sessions/${threadId}/messages`, { token })).body
        .filter((m: { role: string }) => m.role === 'assistant')
        .map((m: { content: string }) => m.content);
    const before = await answers();
    const left = await readStream(`${svc.base}/chat/message`, { method: 'POST', token, body: ask, onEvent: (e) => e.type === 'chunk' });
    const [first] = left.events.filter((e) => e.type === 'chunk').map((e) => e.content);
    expect(left.events.filter((e) => e.type === 'chunk')).toHaveLength(1);
    await expect.poll(async () => (await answers()).length, { timeout: 5000 }).toBe(before.length + 1);
    // The engine may word it a little differently this time; what counts is that it is whole.
    const stored = (await answers()).at(-1)!;
    expect(stored.startsWith(first)).toBe(true);
    for (const answer of [whole, stored]) expect(answer).toMatch(/<followup [^>]*\/>\s+_Composed on this computer[^\n]*_$/);
  });

  it('tells in plain words that a conversation deleted while its answer streams keeps no answer', async () => {
    const session = await svc.call('POST', '/coaching-sessions', { token, body: { root_fen: START } });
    const doomed = (await svc.call('POST', `/coaching-sessions/${session.body.id}/conversations`, { token })).body.conversation_id;
    let deleted: Promise<{ status: number }> | null = null;
    const res = await readStream(`${svc.base}/chat/message`, {
      method: 'POST', token, body: { session_id: doomed, message: 'Plan?', fen: AFTER_E4_E5 },
      onEvent: (e) => void (e.type === 'chunk' && (deleted ??= svc.call('DELETE', `/chat/sessions/${doomed}`, { token }))),
    });
    expect((await deleted!).status).toBe(204);
    const last = res.events.at(-1);
    expect(last).toEqual({ type: 'error', message: 'This conversation was deleted, so the answer was not kept.' });
    expect(res.text).not.toMatch(/constraint|SQLITE/i);
  });

  it.each([
    ['an unknown thread', { session_id: 'nope', message: 'hi', fen: START }, 404, 'Conversation not found'],
    ['an invalid FEN', { message: 'hi', fen: 'xx w - - 0 1' }, 400, null],
    ['an empty question', { message: '  ', fen: START }, 422, null],
  ])('answers %s with an error status before any stream', async (_, body, status, detail) => {
    const res = await readStream(`${svc.base}/chat/message`, { method: 'POST', token, body: { session_id: threadId, ...body } });
    expect(res.status).toBe(status);
    expect(res.events).toEqual([]);
    if (detail) expect(JSON.parse(res.text).detail).toBe(detail);
  });
});
