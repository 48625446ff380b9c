// Checks a decoded JSON body or a query against a small field schema; every problem
// found becomes one entry of the 422 list.
import { ValidationError, type ValidationIssue } from './errors.js';

type Base = { required?: boolean; nullable?: boolean };
export type FieldRule =
  | (Base & { type: 'string'; minLength?: number; maxLength?: number; enum?: readonly string[]; trim?: boolean })
  | (Base & { type: 'boolean' })
  | (Base & { type: 'integer'; min?: number; max?: number })
  | (Base & { type: 'string[]'; maxItems?: number; itemMaxLength?: number })
  | (Base & { type: 'object[]'; maxItems?: number; item: Schema });

export type Schema = Record<string, FieldRule>;

type ValueOf<R extends FieldRule> = R extends { type: 'string' }
  ? string
  : R extends { type: 'boolean' }
    ? boolean
    : R extends { type: 'integer' }
      ? number
      : R extends { type: 'object[]'; item: infer I extends Schema }
        ? Parsed<I>[]
        : string[];

type Nullable<R extends FieldRule, V> = R extends { nullable: true } ? V | null : V;

export type Parsed<S extends Schema> = {
  [K in keyof S as S[K] extends { required: true } ? K : never]: Nullable<S[K], ValueOf<S[K]>>;
} & {
  [K in keyof S as S[K] extends { required: true } ? never : K]?: Nullable<S[K], ValueOf<S[K]>>;
};

const MAX_ISSUES = 20;

/** A lone half of a surrogate pair cannot be encoded (in a URL, in UTF-8) and is no text anyone typed. */
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

function check(rule: FieldRule, value: unknown, loc: (string | number)[], issues: ValidationIssue[]): unknown {
  const fail = (msg: string, type: string) => {
    issues.push({ loc, msg, type });
    return undefined;
  };
  switch (rule.type) {
    case 'string': {
      if (typeof value !== 'string') return fail('Input should be a valid string', 'string_type');
      if (LONE_SURROGATE.test(value)) return fail('Input should be valid Unicode text', 'string_unicode');
      const text = rule.trim ? value.trim() : value;
      if (rule.minLength !== undefined && text.length < rule.minLength)
        return fail(`String should have at least ${rule.minLength} character${rule.minLength === 1 ? '' : 's'}`, 'string_too_short');
      if (rule.maxLength !== undefined && text.length > rule.maxLength)
        return fail(`String should have at most ${rule.maxLength} characters`, 'string_too_long');
      if (rule.enum && !rule.enum.includes(text))
        return fail(`Input should be ${rule.enum.map((e) => `'${e}'`).join(' or ')}`, 'enum');
      return text;
    }
    case 'boolean':
      return typeof value === 'boolean' ? value : fail('Input should be a valid boolean', 'bool_type');
    case 'integer': {
      if (typeof value !== 'number' || !Number.isInteger(value)) return fail('Input should be a valid integer', 'int_type');
      // Beyond the safe range a number is no longer exact, and the database refuses it.
      const min = rule.min ?? Number.MIN_SAFE_INTEGER;
      const max = rule.max ?? Number.MAX_SAFE_INTEGER;
      if (value < min) return fail(`Input should be greater than or equal to ${min}`, 'greater_than_equal');
      if (value > max) return fail(`Input should be less than or equal to ${max}`, 'less_than_equal');
      return value;
    }
    case 'string[]': {
      if (!Array.isArray(value)) return fail('Input should be a valid list', 'list_type');
      if (rule.maxItems !== undefined && value.length > rule.maxItems)
        return fail(`List should have at most ${rule.maxItems} items`, 'too_long');
      const before = issues.length;
      const out = value.map((item, i) => check({ type: 'string', maxLength: rule.itemMaxLength }, item, [...loc, i], issues));
      return issues.length === before ? out : undefined;
    }
    case 'object[]': {
      if (!Array.isArray(value)) return fail('Input should be a valid list', 'list_type');
      if (rule.maxItems !== undefined && value.length > rule.maxItems)
        return fail(`List should have at most ${rule.maxItems} items`, 'too_long');
      const before = issues.length;
      const out = value.map((item, i) => fieldsOf(item, rule.item, [...loc, i], issues));
      return issues.length === before ? out : undefined;
    }
  }
}

function fieldsOf(input: unknown, schema: Schema, loc: (string | number)[], issues: ValidationIssue[]): Record<string, unknown> | undefined {
  if (input === null || typeof input !== 'object' || Array.isArray(input)) {
    issues.push({ loc, msg: 'Input should be a valid dictionary', type: 'dict_type' });
    return undefined;
  }
  const source = input as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const [key, rule] of Object.entries(schema)) {
    const value = source[key];
    if (value === undefined) {
      if (rule.required) issues.push({ loc: [...loc, key], msg: 'Field required', type: 'missing' });
      continue;
    }
    if (value === null && rule.nullable) {
      out[key] = null;
      continue;
    }
    const checked = check(rule, value, [...loc, key], issues);
    if (checked !== undefined) out[key] = checked;
  }
  return out;
}

/** Validates `input` (a JSON body, or a query turned into a record) against `schema`. */
export function parseFields<S extends Schema>(input: unknown, schema: S, where: 'body' | 'query' = 'body'): Parsed<S> {
  if (input === null || typeof input !== 'object' || Array.isArray(input)) {
    throw new ValidationError([{ loc: [where], msg: 'Input should be a valid dictionary', type: 'dict_type' }]);
  }
  const issues: ValidationIssue[] = [];
  const out = fieldsOf(input, schema, [where], issues);
  // A long list of bad items is named by its first problems, not echoed whole.
  if (issues.length) throw new ValidationError(issues.slice(0, MAX_ISSUES));
  return out as Parsed<S>;
}

/** Query values arrive as text: integers and booleans are converted before the schema check. */
export function parseQuery<S extends Schema>(query: URLSearchParams, schema: S): Parsed<S> {
  const record: Record<string, unknown> = {};
  for (const [key, rule] of Object.entries(schema)) {
    const text = query.get(key);
    if (text === null) continue;
    if (rule.type === 'integer') record[key] = /^-?\d+$/.test(text) ? Number(text) : text;
    else if (rule.type === 'boolean') record[key] = text === 'true' ? true : text === 'false' ? false : text;
    else record[key] = text;
  }
  return parseFields(record, schema, 'query');
}
