// Bearer-token authentication of requests.
import { timingSafeEqual } from 'node:crypto';
import type { Db } from '../db/database.js';
import { findTokenOwner, insertToken, type User } from '../data/users.js';
import { HttpError } from '../http/errors.js';
import type { RequestContext } from '../context.js';
import { hashToken, newToken } from './tokens.js';

export interface Authenticated {
  user: User;
  tokenHash: Buffer;
}

const unauthorized = () => new HttpError(401, 'Not authenticated', { 'WWW-Authenticate': 'Bearer' });

export function authenticate(ctx: RequestContext): Authenticated {
  const header = ctx.req.headers.authorization ?? '';
  // The scheme's name is not case-sensitive ("bearer" is as good as "Bearer").
  const match = /^bearer +([A-Za-z0-9_-]{1,200})$/i.exec(header);
  if (!match) throw unauthorized();
  const hash = hashToken(match[1]);
  const found = findTokenOwner(ctx.app.db, hash);
  if (!found || !timingSafeEqual(found.storedHash, hash)) throw unauthorized();
  return { user: found.user, tokenHash: hash };
}

export const requireUser = (ctx: RequestContext): User => authenticate(ctx).user;

/** Issues a new access token for the user and returns it (the only time it exists in clear). */
export function issueAccessToken(db: Db, userId: string): string {
  const { token, hash } = newToken();
  insertToken(db, hash, userId);
  return token;
}
