/** One part of a version text, converted as the page's Number() does: "" is 0, "0-beta" is NaN, missing is NaN. */
function part(parts: string[], index: number): number {
  return index < parts.length ? Number(parts[index]) : Number.NaN;
}

/**
 * Is version text `a` older than `b`? Compares major, minor and patch numerically;
 * a malformed or missing part makes every comparison at that place false, and parts
 * after the third are ignored.
 */
export function isVersionOlder(a: string, b: string): boolean {
  const left = a.split('.');
  const right = b.split('.');
  for (let index = 0; index < 2; index += 1) {
    const x = part(left, index);
    const y = part(right, index);
    // NaN differs from everything, so a malformed or missing part ends the comparison here with false.
    if (x !== y) return x < y;
  }
  return part(left, 2) < part(right, 2);
}
