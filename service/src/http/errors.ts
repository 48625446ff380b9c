// Errors a handler throws to end a request with a given status and `detail`.
import { isUniqueViolation } from '../data/ids.js';

export interface ValidationIssue {
  loc: (string | number)[];
  msg: string;
  type: string;
}

export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly detail: string | ValidationIssue[],
    readonly headers: Record<string, string> = {},
  ) {
    super(typeof detail === 'string' ? detail : detail.map((d) => d.msg).join('; '));
  }
}

/** The 422 shape clients already understand: `detail` is a list of `{loc, msg, type}`. */
export class ValidationError extends HttpError {
  constructor(issues: ValidationIssue[]) {
    super(422, issues);
  }
}

export function invalid(loc: (string | number)[], msg: string, type = 'value_error'): ValidationError {
  return new ValidationError([{ loc, msg, type }]);
}

export const notFound = (what: string) => new HttpError(404, `${what} not found`);
export const badRequest = (detail: string) => new HttpError(400, detail);
export const conflict = (detail: string) => new HttpError(409, detail);

/** Runs a write checked for uniqueness just before: losing a race to another request is still a 409. */
export function conflictOnDuplicate<T>(write: () => T, detail: string): T {
  try {
    return write();
  } catch (err) {
    if (isUniqueViolation(err)) throw conflict(detail);
    throw err;
  }
}
