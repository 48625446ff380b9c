// Coaching sessions: creation, reading, status and board side, threads, sharing, and
// the check of a PGN or FEN before a session is opened on it.
import type {
  CoachingSession,
  ConversationCreated,
  SessionValidateResponse,
  ShareToggleResponse,
} from '../../../frontend/src/api/wire/index.js';
import { requireUser } from '../auth/session.js';
import { readFen, readPgn, suggestedName } from '../chess/pgn.js';
import { getGame } from '../data/games.js';
import { createSession, createThread, getSession, toggleShare, updateSession } from '../data/sessions.js';
import { GAME_BODY_LIMIT, readJsonBody } from '../http/body.js';
import { ValidationError, badRequest, notFound } from '../http/errors.js';
import { pgnRefusal } from './games.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { parseFields } from '../http/validate.js';
import { cutText } from '../util/text.js';

export function register(router: Router): void {
  router.add('POST', '/coaching-sessions', create, { bodyLimit: GAME_BODY_LIMIT });
  router.add('POST', '/coaching-sessions/validate', validate, { bodyLimit: GAME_BODY_LIMIT });
  router.add('GET', '/coaching-sessions/:id', read);
  router.add('PATCH', '/coaching-sessions/:id', update);
  router.add('POST', '/coaching-sessions/:id/conversations', newConversation);
  router.add('POST', '/coaching-sessions/:id/share/toggle', share);
}

const sessionNotFound = () => notFound('Coaching session');

/** Longest session name kept; names come from game headers of any length, so longer ones are cut. */
const NAME_LIMIT = 200;
const sessionName = (text: string | null | undefined) => cutText(text?.trim() ?? '', NAME_LIMIT) || null;

async function create(ctx: RequestContext): Promise<CoachingSession> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    root_fen: { type: 'string', required: true, trim: true, maxLength: 200 },
    root_pgn: { type: 'string', nullable: true },
    name: { type: 'string', nullable: true },
    game_id: { type: 'string', nullable: true, maxLength: 100 },
  });
  const fen = readFen(body.root_fen);
  if (!fen.ok) throw badRequest(fen.error);
  if (body.root_pgn) {
    const pgn = await readPgn(body.root_pgn);
    if (!pgn.ok) throw pgnRefusal(pgn);
  }
  if (body.game_id && !getGame(ctx.app.db, user.id, body.game_id)) throw notFound('Game');
  return createSession(ctx.app.db, user.id, {
    rootFen: fen.value,
    rootPgn: body.root_pgn || null,
    name: sessionName(body.name),
    gameId: body.game_id ?? null,
  });
}

function read(ctx: RequestContext): CoachingSession {
  const user = requireUser(ctx);
  const session = getSession(ctx.app.db, user.id, ctx.params.id);
  if (!session) throw sessionNotFound();
  return session;
}

async function update(ctx: RequestContext): Promise<CoachingSession> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    status: { type: 'string', enum: ['active', 'archived'] as const },
    board_orientation: { type: 'string', enum: ['white', 'black'] as const },
  });
  const changed = updateSession(ctx.app.db, user.id, ctx.params.id, {
    status: body.status as 'active' | 'archived' | undefined,
    board_orientation: body.board_orientation as 'white' | 'black' | undefined,
  });
  if (!changed) throw sessionNotFound();
  return getSession(ctx.app.db, user.id, ctx.params.id)!;
}

function newConversation(ctx: RequestContext): ConversationCreated {
  const user = requireUser(ctx);
  const id = createThread(ctx.app.db, user.id, ctx.params.id);
  if (!id) throw sessionNotFound();
  return { conversation_id: id };
}

function share(ctx: RequestContext): ShareToggleResponse {
  const user = requireUser(ctx);
  const shared = toggleShare(ctx.app.db, user.id, ctx.params.id);
  if (!shared) throw sessionNotFound();
  return shared;
}

/** Answers 200 with `valid` false for input that cannot start a session. */
async function validate(ctx: RequestContext): Promise<SessionValidateResponse> {
  requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    pgn: { type: 'string', trim: true },
    fen: { type: 'string', trim: true, maxLength: 200 },
  });
  if ((body.pgn === undefined) === (body.fen === undefined)) {
    throw new ValidationError([{ loc: ['body'], msg: 'Send either pgn or fen', type: 'value_error' }]);
  }
  if (body.fen !== undefined) {
    const fen = readFen(body.fen);
    return fen.ok ? { valid: true, error: null, root_fen: fen.value } : { valid: false, error: fen.error, root_fen: null };
  }
  const pgn = await readPgn(body.pgn!);
  if (!pgn.ok) return { valid: false, error: pgn.error, root_fen: null, suggested_name: null };
  return { valid: true, error: null, root_fen: pgn.value.rootFen, suggested_name: sessionName(suggestedName(pgn.value)) };
}
