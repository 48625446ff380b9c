// Synchronising a linked chess-site account's games.
import type { GameSyncResponse, Platform } from '../../../frontend/src/api/wire/index.js';
import { RAW_USERNAME_MAX, requireUsername } from '../auth/rules.js';
import { requireUser } from '../auth/session.js';
import { readJsonBody } from '../http/body.js';
import { badRequest } from '../http/errors.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { parseFields } from '../http/validate.js';
import { syncAccount } from '../sites/sync.js';

export function register(router: Router): void {
  router.add('POST', '/games/sync', sync);
}

async function sync(ctx: RequestContext): Promise<GameSyncResponse> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    platform: { type: 'string', required: true, enum: ['lichess', 'chessdotcom'] as const },
    username: { type: 'string', required: true, maxLength: RAW_USERNAME_MAX },
    limit: { type: 'integer', min: 1, max: 200 },
  });
  const platform = body.platform as Platform;
  const username = requireUsername(platform, body.username, ['body', 'username']);
  if (!ctx.app.sites) throw badRequest('Synchronising games is not available');
  return syncAccount(ctx.app.db, ctx.app.sites, user.id, platform, username, body.limit ?? 200);
}
