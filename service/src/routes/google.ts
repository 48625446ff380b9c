// Google sign-in and account linking through the local consent stand-in.
import type { GoogleAuthorizeResponse, UserAccounts } from '../../../frontend/src/api/wire/index.js';
import type { RequestContext } from '../context.js';
import type { Router } from '../http/router.js';
import { API_PREFIX } from '../options.js';
import {
  checkIdentitySecret,
  claimIdentity,
  consumeConsent,
  consumeLinkGrant,
  createConsent,
  createLinkGrant,
  identityForEmail,
  peekConsent,
  renewConsent,
} from '../auth/googleStandIn.js';
import { checkEmail, PASSWORD_MAX, PASSWORD_MIN } from '../auth/rules.js';
import { issueAccessToken, requireUser } from '../auth/session.js';
import {
  createUser,
  findUserByEmail,
  findUserByGoogleSubject,
  findUserById,
  setGoogleIdentity,
  userAccountsRecord,
  type User,
} from '../data/users.js';
import { readFormBody, readJsonBody } from '../http/body.js';
import { badRequest, conflict, conflictOnDuplicate, HttpError } from '../http/errors.js';
import { escapeHtml, sendHtml } from '../http/respond.js';
import { parseFields, parseQuery } from '../http/validate.js';

const CONSENT_PATH = '/auth/google/consent';

export function register(router: Router): void {
  router.add('GET', '/auth/google/authorize', authorize);
  router.add('GET', CONSENT_PATH, showConsent);
  router.add('POST', CONSENT_PATH, confirmConsent);
  router.add('POST', '/auth/google/link/complete', completeLink);
  router.add('DELETE', '/auth/google/unlink', unlink);
}

function authorize(ctx: RequestContext): GoogleAuthorizeResponse {
  const { source } = parseQuery(ctx.query, {
    source: { type: 'string', required: true, enum: ['desktop', 'desktop-link'] as const },
  });
  const wait = ctx.app.authorizeLimiter.hit(ctx.req.socket.remoteAddress ?? '');
  if (wait > 0) {
    throw new HttpError(429, `Too many Google sign-ins started. Please try again in ${wait} seconds.`, { 'Retry-After': String(wait) });
  }
  const state = createConsent(ctx.app.db, source as 'desktop' | 'desktop-link');
  return { url: `${ctx.app.baseUrl}${API_PREFIX}${CONSENT_PATH}?state=${encodeURIComponent(state)}` };
}

function page(title: string, body: string): string {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>
<style>body{font-family:system-ui,sans-serif;background:#f4f4f5;color:#1f1f1f;display:flex;justify-content:center;padding-top:10vh}
main{background:#fff;border:1px solid #ddd;border-radius:12px;padding:32px 36px;width:380px}
h1{font-size:20px;margin:0 0 12px}p{font-size:14px;line-height:1.5;color:#444}.note{font-size:12px;color:#777}
input{width:100%;box-sizing:border-box;padding:8px 10px;font-size:14px;margin:8px 0 16px;border:1px solid #bbb;border-radius:6px}
button{background:#1a73e8;color:#fff;border:0;border-radius:6px;padding:9px 18px;font-size:14px;font-weight:600}.error{color:#b3261e}</style>
</head><body><main>${body}</main></body></html>`;
}

/** Shown instead of the account's address: enough for its owner to recognise it, no more. */
function maskedAddress(email: string): string {
  const at = email.lastIndexOf('@');
  return at <= 0 ? '***' : `${email[0]}***${email.slice(at)}`;
}

function codeField(sentTo: string | null): string {
  if (sentTo === null) return '';
  return `<p>This Google address was connected to an account before addresses had passwords here. To claim it,
enter the confirmation code sent to the account's e-mail address (${escapeHtml(maskedAddress(sentTo))}).</p>
<p class="note">Local stand-in: messages are kept in the "outbox" folder beside the service's database.</p>
<label for="code">Confirmation code</label>
<input id="code" name="code" inputmode="numeric" autocomplete="one-time-code" required>`;
}

function consentForm(state: string, linking: boolean, error = '', email = '', codeSentTo: string | null = null): string {
  const purpose = linking ? 'connect a Google account to your Veltrane Chess Coach account' : 'sign in to Veltrane Chess Coach with Google';
  return page(
    'Sign in with Google (local stand-in)',
    `<h1>Sign in with Google</h1>
<p>You are about to ${purpose}.</p>
<p class="note">Local stand-in: this coaching service runs on your computer and has no connection to Google.
Enter the Google e-mail address to use and its password on this computer. The first time an address is used here,
the password you enter becomes its password; later sign-ins with that address must give the same one. Nothing is sent to Google.</p>
<form method="post" action="${API_PREFIX}${CONSENT_PATH}">
<input type="hidden" name="state" value="${escapeHtml(state)}">
<label for="email">Google e-mail address</label>
<input id="email" name="email" type="email" required autofocus value="${escapeHtml(email)}">
<label for="secret">Password for this address</label>
<input id="secret" name="secret" type="password" required autocomplete="current-password">
${codeField(codeSentTo)}
${error ? `<p class="error">${escapeHtml(error)}</p>` : ''}
<button type="submit">Continue</button>
</form>`,
  );
}

const expiredPage = () =>
  page('Sign-in expired', '<h1>This sign-in has expired</h1><p>Start again from the app.</p>');

function showConsent(ctx: RequestContext): void {
  const state = ctx.query.get('state') ?? '';
  const source = peekConsent(ctx.app.db, state);
  if (!source) return sendHtml(ctx.res, 400, expiredPage());
  sendHtml(ctx.res, 200, consentForm(state, source === 'desktop-link'));
}

type IdentityCheck =
  | { ok: true; isNew: boolean }
  | { ok: false; status: number; error: string; headers?: Record<string, string>; codeSentTo?: string };

/** The identity's password check: a known address must give its password, a new one chooses it. */
async function checkIdentity(ctx: RequestContext, subject: string, secret: string, code: string | null): Promise<IdentityCheck> {
  const refuse = (status: number, error: string, headers?: Record<string, string>) => ({ ok: false as const, status, error, headers });
  if (secret === '') return refuse(422, 'Enter the password for this Google address.');
  const wait = ctx.app.signInLimiter.hit(`google:${subject}`);
  if (wait > 0) {
    return refuse(429, `Too many attempts for this address. Please try again in ${wait} seconds.`, { 'Retry-After': String(wait) });
  }
  const check = await checkIdentitySecret(ctx.app.db, subject, secret);
  if (check === 'wrong') return refuse(401, 'Incorrect password for this Google address.');
  if (check === 'new') {
    // Connected to an account before addresses had passwords here: whoever came first would
    // choose it. The owner signs in with the account's password and connects Google again.
    const linked = findUserByGoogleSubject(ctx.app.db, subject);
    if (linked?.password_hash) {
      return refuse(409, 'This Google address has no password here yet. Sign in with your e-mail and password, disconnect Google in Settings, then connect it again.');
    }
    if (secret.length < PASSWORD_MIN || secret.length > PASSWORD_MAX) {
      return refuse(422, `This address is new here: choose a password of ${PASSWORD_MIN} to ${PASSWORD_MAX} characters for it.`);
    }
    // An account with no password of its own: only the reader of its e-mail may claim the address.
    if (linked) return confirmOldLink(ctx, linked, code);
  }
  return { ok: true, isNew: check === 'new' };
}

/** The code sent to the account's own address must come back before the address is claimed. */
function confirmOldLink(ctx: RequestContext, account: User, code: string | null): IdentityCheck {
  const subject = account.google_subject!;
  const refuse = (status: number, error: string) => ({ ok: false as const, status, error, codeSentTo: account.email });
  const checked = code ? ctx.app.linkConfirmations.check(subject, code) : 'none';
  if (checked === 'ok') return { ok: true, isNew: true };
  if (checked === 'wrong') return refuse(401, 'That confirmation code is not right.');
  const fresh = ctx.app.linkConfirmations.issue(subject);
  ctx.app.outbox.send({
    to: account.email,
    subject: 'Confirm your Google sign-in to Veltrane Chess Coach',
    text: `Someone is signing in to your Veltrane Chess Coach account with the Google address ${account.google_email ?? ''}.\n`
      + `If it is you, enter this code on the sign-in page: ${fresh}\nThe code works for 15 minutes. If it is not you, ignore this message.`,
  });
  return refuse(code ? 401 : 200, code ? 'That code has expired. A new one has been sent.' : '');
}

async function confirmConsent(ctx: RequestContext): Promise<void> {
  const form = await readFormBody(ctx.req);
  const typed = form.get('email') ?? '';
  const secret = form.get('secret') ?? '';
  const db = ctx.app.db;
  // The state is used up by this answer whatever comes of it, before any slow check, so that
  // answers sent at once with one state cannot each try a password. The same sign-in goes on
  // under a new state, which the form carries when it is shown again.
  const renewed = renewConsent(db, form.get('state') ?? '');
  if (!renewed) return sendHtml(ctx.res, 400, expiredPage());
  const { state, source } = renewed;
  const again = (status: number, error: string, headers: Record<string, string> = {}, codeSentTo: string | null = null) =>
    sendHtml(ctx.res, status, consentForm(state, source === 'desktop-link', error, typed, codeSentTo), headers);
  let email: string;
  try {
    email = checkEmail(typed, 'email');
  } catch {
    return again(422, 'Enter a valid e-mail address.');
  }
  const identity = identityForEmail(email);
  const checked = await checkIdentity(ctx, identity.subject, secret, form.get('code'));
  if (!checked.ok) return again(checked.status, checked.error, checked.headers, checked.codeSentTo ?? null);
  if (!consumeConsent(db, state)) return sendHtml(ctx.res, 400, expiredPage());

  let user = source === 'desktop' ? findUserByGoogleSubject(db, identity.subject) : undefined;
  // Never sign into an existing password account on the stand-in's word alone: its owner
  // links Google from Settings after signing in with the password. The address stays unclaimed.
  if (source === 'desktop' && !user && findUserByEmail(db, email)) {
    return sendHtml(
      ctx.res,
      409,
      page(
        'Account exists',
        '<h1>An account with this e-mail address already exists</h1><p>Sign in with your e-mail and password, then connect Google in Settings.</p>',
      ),
    );
  }
  // A new address gets its password now; another request may have claimed it meanwhile.
  const claimed = !checked.isNew
    || (await claimIdentity(db, identity.subject, secret))
    || (await checkIdentitySecret(db, identity.subject, secret)) === 'match';
  if (!claimed) {
    return sendHtml(ctx.res, 401, page('Sign-in refused', '<h1>Incorrect password for this Google address</h1><p>Start again from the app.</p>'));
  }

  let appLink: string;
  if (source === 'desktop-link') {
    appLink = `orvalis://auth-link?token=${encodeURIComponent(createLinkGrant(db, identity))}`;
  } else {
    user ??= createUser(db, { email, passwordHash: null, google: identity });
    appLink = `orvalis://auth?token=${encodeURIComponent(issueAccessToken(db, user.id))}`;
  }
  sendHtml(
    ctx.res,
    303,
    page('Return to the app', `<h1>You're all set</h1><p><a href="${escapeHtml(appLink)}">Return to Veltrane Chess Coach</a></p>`),
    { Location: appLink },
  );
}

async function completeLink(ctx: RequestContext): Promise<void> {
  const user = requireUser(ctx);
  const { google_jwt } = parseFields(await readJsonBody(ctx.req), { google_jwt: { type: 'string', required: true, maxLength: 200 } });
  const identity = consumeLinkGrant(ctx.app.db, google_jwt);
  if (!identity) throw badRequest('This Google sign-in has expired or was already used. Please try again.');
  const owner = findUserByGoogleSubject(ctx.app.db, identity.subject);
  const taken = 'This Google account is already connected to another account';
  if (owner && owner.id !== user.id) throw conflict(taken);
  conflictOnDuplicate(() => setGoogleIdentity(ctx.app.db, user.id, identity), taken);
}

function unlink(ctx: RequestContext): UserAccounts {
  const user = requireUser(ctx);
  if (!user.google_subject) throw badRequest('No Google account is connected');
  if (!user.password_hash) throw new HttpError(400, 'Set a password before disconnecting Google, so that you can still sign in');
  setGoogleIdentity(ctx.app.db, user.id, null);
  return userAccountsRecord(ctx.app.db, findUserById(ctx.app.db, user.id)!);
}
