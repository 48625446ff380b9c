// Stored conversations: reading a thread's messages, deleting a thread, rating answers.
import { FEEDBACK_NOTE_MAX_LENGTH, type StoredChatMessage } from '../../../frontend/src/api/wire/index.js';
import { requireUser } from '../auth/session.js';
import { deleteThread, findThread, listMessages, setFeedback } from '../data/chat.js';
import { readJsonBody } from '../http/body.js';
import { notFound } from '../http/errors.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { parseFields } from '../http/validate.js';

export function register(router: Router): void {
  router.add('GET', '/chat/sessions/:id/messages', messages);
  router.add('DELETE', '/chat/sessions/:id', remove);
  router.add('POST', '/chat/messages/:id/feedback', rate);
  router.add('DELETE', '/chat/messages/:id/feedback', unrate);
}

function messages(ctx: RequestContext): StoredChatMessage[] {
  const user = requireUser(ctx);
  const thread = findThread(ctx.app.db, user.id, ctx.params.id);
  if (!thread) throw notFound('Conversation');
  return listMessages(ctx.app.db, thread.id);
}

function remove(ctx: RequestContext): void {
  const user = requireUser(ctx);
  if (!deleteThread(ctx.app.db, user.id, ctx.params.id)) throw notFound('Conversation');
}

async function rate(ctx: RequestContext): Promise<void> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    rating: { type: 'string', required: true, enum: ['up', 'down'] as const },
    note: { type: 'string', nullable: true, trim: true, maxLength: FEEDBACK_NOTE_MAX_LENGTH },
  });
  if (!setFeedback(ctx.app.db, user.id, ctx.params.id, body.rating as 'up' | 'down', body.note || null)) throw notFound('Message');
}

function unrate(ctx: RequestContext): void {
  const user = requireUser(ctx);
  if (!setFeedback(ctx.app.db, user.id, ctx.params.id, null, null)) throw notFound('Message');
}
