// E-mail and password accounts, the profile record and the service configuration.
import type {
  AuthTokenResponse,
  PlatformValidateResponse,
  ServiceConfig,
  UserAccounts,
} from '../../../frontend/src/api/wire/index.js';
import { hashPassword, verifyAgainstDummy, verifyPassword } from '../auth/passwords.js';
import { checkEmail, checkNewPassword, RAW_USERNAME_MAX, readUsername, requireUsername } from '../auth/rules.js';
import { authenticate, issueAccessToken, requireUser } from '../auth/session.js';
import {
  USERNAME_LISTS,
  createUser,
  findUserByEmail,
  findUserById,
  replaceUsernameList,
  emailKey,
  replacePasswordHash,
  revokeOtherTokens,
  setEmail,
  updateFlags,
  userAccountsRecord,
  type User,
  type UsernameListField,
} from '../data/users.js';
import { desktopVersions } from '../downloads/site.js';
import { readJsonBody } from '../http/body.js';
import { HttpError, ValidationError, badRequest, conflict, conflictOnDuplicate, invalid, type ValidationIssue } from '../http/errors.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { parseFields, type FieldRule } from '../http/validate.js';

const credentials = {
  email: { type: 'string', required: true, maxLength: 320 },
  password: { type: 'string', required: true, maxLength: 1024 },
} as const;

const EMAIL_TAKEN = 'An account with this email already exists';

const usernameList: FieldRule = { type: 'string[]', maxItems: 100, itemMaxLength: RAW_USERNAME_MAX };

export function register(router: Router): void {
  router.add('POST', '/auth/register', signUp);
  router.add('POST', '/auth/login', signIn);
  router.add('GET', '/auth/me', (ctx) => userAccountsRecord(ctx.app.db, requireUser(ctx)));
  router.add('PUT', '/auth/me', updateMe);
  router.add('PUT', '/auth/password', changePassword);
  router.add('PUT', '/auth/email', changeEmail);
  router.add('GET', '/auth/config', (ctx): ServiceConfig => {
    const { minimum, latest } = desktopVersions(ctx.app.options);
    return { desktop_minimum_required_version: minimum, versions: { desktop: latest } };
  });
  router.add('POST', '/auth/platform/validate', validatePlatformUsername);
}

/**
 * Every guess at an account's password counts against the same budget, keyed by its address:
 * signing in, and the current password asked for by a change of password or address (so a
 * token alone cannot be used to find the password).
 */
function throttlePasswordGuess(ctx: RequestContext, email: string, tooMany: string): void {
  const wait = ctx.app.signInLimiter.hit(emailKey(email));
  if (wait > 0) throw new HttpError(429, `${tooMany}. Please try again in ${wait} seconds.`, { 'Retry-After': String(wait) });
}

const throttleSignIn = (ctx: RequestContext, email: string) => throttlePasswordGuess(ctx, email, 'Too many sign-in attempts for this address');

async function signUp(ctx: RequestContext): Promise<AuthTokenResponse> {
  const body = parseFields(await readJsonBody(ctx.req), credentials);
  throttleSignIn(ctx, body.email);
  const email = checkEmail(body.email, 'email');
  const password = checkNewPassword(body.password, 'password');
  const db = ctx.app.db;
  if (findUserByEmail(db, email)) throw conflict(EMAIL_TAKEN);
  const hash = await hashPassword(password);
  // Looked up again with the insert, in one transaction: another sign-up may have taken the address meanwhile.
  const user = db.transaction(() => {
    if (findUserByEmail(db, email)) throw conflict(EMAIL_TAKEN);
    return conflictOnDuplicate(() => createUser(db, { email, passwordHash: hash }), EMAIL_TAKEN);
  })();
  return { access_token: issueAccessToken(ctx.app.db, user.id), token_type: 'bearer' };
}

async function signIn(ctx: RequestContext): Promise<AuthTokenResponse> {
  const body = parseFields(await readJsonBody(ctx.req), credentials);
  throttleSignIn(ctx, body.email);
  const user = findUserByEmail(ctx.app.db, body.email);
  const ok = user?.password_hash ? await verifyPassword(body.password, user.password_hash) : await verifyAgainstDummy(body.password);
  if (!user || !ok) throw new HttpError(401, 'Incorrect email or password');
  return { access_token: issueAccessToken(ctx.app.db, user.id), token_type: 'bearer' };
}

async function updateMe(ctx: RequestContext): Promise<UserAccounts> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    discord_bot_enabled: { type: 'boolean' },
    show_onboarding_wizard: { type: 'boolean' },
    lichess_usernames: usernameList,
    chessdotcom_usernames: usernameList,
    subscribed_lichess_usernames: usernameList,
    subscribed_chessdotcom_usernames: usernameList,
  });
  // Every name of every list follows the same rule as a name checked on its own.
  const lists = new Map<UsernameListField, string[]>();
  const issues: ValidationIssue[] = [];
  for (const { field, platform } of USERNAME_LISTS) {
    const list = body[field] as string[] | undefined;
    if (!list) continue;
    const names: string[] = [];
    list.forEach((raw, i) => {
      if (raw.trim() === '') return; // an emptied row of the list
      const { name, problem } = readUsername(platform, raw);
      if (problem) issues.push({ loc: ['body', field, i], msg: problem, type: 'value_error' });
      else names.push(name);
    });
    lists.set(field, names);
  }
  if (issues.length) throw new ValidationError(issues.slice(0, 20));
  const db = ctx.app.db;
  db.transaction(() => {
    updateFlags(db, user.id, body);
    for (const [field, names] of lists) replaceUsernameList(db, user.id, field, names);
  })();
  return userAccountsRecord(db, findUserById(db, user.id)!);
}

/** A wrong current password is a 400, not a 401: the client signs out on any 401. */
async function checkCurrentPassword(ctx: RequestContext, user: User, password: string | undefined): Promise<void> {
  if (!user.password_hash) return;
  if (password === undefined) throw invalid(['body', 'current_password'], 'Field required', 'missing');
  throttlePasswordGuess(ctx, user.email, 'Too many password attempts for this account');
  if (!(await verifyPassword(password, user.password_hash))) throw badRequest('Current password is incorrect');
}

async function changePassword(ctx: RequestContext): Promise<void> {
  const { user, tokenHash } = authenticate(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    current_password: { type: 'string', maxLength: 1024 },
    new_password: { type: 'string', required: true, maxLength: 1024 },
  });
  await checkCurrentPassword(ctx, user, body.current_password);
  const hash = await hashPassword(checkNewPassword(body.new_password, 'new_password'));
  const db = ctx.app.db;
  db.transaction(() => {
    // Another change may have replaced the password since it was checked.
    if (!replacePasswordHash(db, user.id, user.password_hash, hash)) throw badRequest('Current password is incorrect');
    revokeOtherTokens(db, user.id, tokenHash);
  })();
}

async function changeEmail(ctx: RequestContext): Promise<UserAccounts> {
  const user = requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    new_email: { type: 'string', required: true, maxLength: 320 },
    current_password: { type: 'string', required: true, maxLength: 1024 },
  });
  const email = checkEmail(body.new_email, 'new_email');
  if (!user.password_hash) throw badRequest('Set a password before changing your email address');
  await checkCurrentPassword(ctx, user, body.current_password);
  const db = ctx.app.db;
  db.transaction(() => {
    const other = findUserByEmail(db, email);
    if (other && other.id !== user.id) throw conflict(EMAIL_TAKEN);
    conflictOnDuplicate(() => setEmail(db, user.id, email), EMAIL_TAKEN);
  })();
  return userAccountsRecord(ctx.app.db, findUserById(ctx.app.db, user.id)!);
}

async function validatePlatformUsername(ctx: RequestContext): Promise<PlatformValidateResponse> {
  requireUser(ctx);
  const body = parseFields(await readJsonBody(ctx.req), {
    platform: { type: 'string', required: true, enum: ['lichess', 'chessdotcom'] as const },
    username: { type: 'string', required: true, maxLength: RAW_USERNAME_MAX },
  });
  const platform = body.platform as 'lichess' | 'chessdotcom';
  const name = requireUsername(platform, body.username, ['body', 'username']);
  const username = ctx.app.sites ? await ctx.app.sites.canonicalUsername(platform, name) : name;
  return { platform, username };
}
