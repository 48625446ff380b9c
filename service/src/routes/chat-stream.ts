// The coach's streamed answer to a question about the board: progress, the answer in pieces,
// and both messages stored in the thread.
import { setTimeout as sleep } from 'node:timers/promises';
import type { ChatStreamEvent } from '../../../frontend/src/api/wire/analysis.js';
import { loadFen, PositionError, START_FEN } from '../analysis/position.js';
import { analysisServices, reserveWork, TooManyJobsError } from '../analysis/services.js';
import { requireUser } from '../auth/session.js';
import { answerQuestion, chunkAnswer } from '../coach/answer.js';
import { MAX_TREE_MOVES, MAX_TREE_NODES, MOVE_TREE_NODE, treeMoveCount } from '../coach/move-tree.js';
import { appendMessage, findThread, ThreadGoneError } from '../data/chat.js';
import { getSession } from '../data/sessions.js';
import { readJsonBody } from '../http/body.js';
import { HttpError, notFound } from '../http/errors.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { parseFields } from '../http/validate.js';
import { openEventStream } from '../sse.js';
import { asBadRequest } from './analysis.js';

/** A question with the largest move tree allowed (nodes and moves), with room for JSON spacing. */
const CHAT_BODY_LIMIT = 640 * 1024;

/** What the client is told when no answer came: the reason when it is the user's to act on, never internal text. */
function answerFailure(err: unknown): string {
  if (err instanceof ThreadGoneError) return err.message;
  if (err instanceof PositionError || err instanceof TooManyJobsError) return `The coach could not answer: ${err.message}`;
  process.stderr.write(`chat answer failed: ${err instanceof Error ? err.message : String(err)}\n`);
  return 'The coach could not answer. Please try again.';
}

export function register(router: Router): void {
  router.add('POST', '/chat/message', ask, { bodyLimit: CHAT_BODY_LIMIT });
}

async function ask(ctx: RequestContext): Promise<void> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    session_id: { type: 'string', required: true, maxLength: 100 },
    message: { type: 'string', required: true, trim: true, minLength: 1, maxLength: 4000 },
    fen: { type: 'string', nullable: true, maxLength: 200 },
    active_node_id: { type: 'integer', nullable: true },
    active_move_index: { type: 'integer', nullable: true },
    move_tree: { type: 'object[]', nullable: true, maxItems: MAX_TREE_NODES, item: MOVE_TREE_NODE },
  });
  const tree = body.move_tree?.length ? body.move_tree : null;
  if (tree && treeMoveCount(tree) > MAX_TREE_MOVES) {
    throw new HttpError(413, `The move tree has more than ${MAX_TREE_MOVES} moves`);
  }
  const db = ctx.app.db;
  const thread = findThread(db, user.id, body.session_id);
  if (!thread) throw notFound('Conversation');
  const session = getSession(db, user.id, thread.session_id);
  const rootFen = session?.root_fen ?? START_FEN;
  const fen = body.fen ?? thread.context_fen ?? rootFen;
  await asBadRequest(() => loadFen(fen));
  // The answer's engine searches count under the user's cap, as analyses do.
  const release = await asBadRequest(() => reserveWork(analysisServices(ctx.app), user.id));

  const stream = openEventStream(ctx.res);
  const send = (e: ChatStreamEvent) => stream.send(e);
  try {
    appendMessage(db, thread, { role: 'user', content: body.message, contextFen: fen });
    send({ type: 'status', content: 'Looking at the position…' });
    const answer = await answerQuestion(db, analysisServices(ctx.app), {
      userId: user.id,
      question: body.message,
      fen,
      tree,
      rootFen,
      // The client counts moves played; the tree counts move indexes.
      active: { nodeId: body.active_node_id ?? 0, moveIndex: (body.active_move_index ?? 0) - 1 },
    }, { thinking: (on) => send({ type: on ? 'thinking_start' : 'thinking_end' }) });
    const pace = ctx.app.options.answerPaceMs;
    for (const piece of chunkAnswer(answer.text)) {
      if (stream.closed) break;
      send({ type: 'chunk', content: piece });
      if (pace > 0) await sleep(pace);
    }
    // Stored even when the client has gone: a reloaded thread shows the answer.
    const stored = appendMessage(db, thread, {
      role: 'assistant', content: answer.text, contextFen: fen, sequenceRegistry: answer.sequenceRegistry,
    });
    send({
      type: 'done',
      session_id: thread.id,
      assistant_message_id: stored.id,
      position_library: answer.positionLibrary,
      sequence_registry: answer.sequenceRegistry,
    });
  } catch (err) {
    send({ type: 'error', message: answerFailure(err) });
  } finally {
    release();
    stream.end();
  }
}
