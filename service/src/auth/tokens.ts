// Opaque random tokens (access tokens, consent states, link grants). Only their
// SHA-256 is stored; 256 random bits make a slow hash unnecessary.
import { createHash, randomBytes } from 'node:crypto';

export function newToken(): { token: string; hash: Buffer } {
  const token = randomBytes(32).toString('base64url');
  return { token, hash: hashToken(token) };
}

export function hashToken(token: string): Buffer {
  return createHash('sha256').update(token, 'utf8').digest();
}
