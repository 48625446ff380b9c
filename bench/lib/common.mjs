// Pieces the page benchmarks share: a seeded random source, percentiles, calls to the
// coaching service's API, a new account and the page's clock against this process's.

/** A repeatable random source in [0, 1) (mulberry32). */
export function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The value below which the share `p` of `values` lies (NaN for none). */
export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

/** `call(path, body, token, method = 'POST')` against the API at `apiBase`; fails on any error status. */
export function apiCaller(apiBase) {
  return async function call(path, body, token, method = 'POST') {
    const res = await fetch(apiBase + path, {
      method,
      headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`${method} ${path}: HTTP ${res.status} ${await res.text()}`);
    return res.json();
  };
}

/** A new account of a returning user (a new one would first meet the onboarding wizard); its token. */
export async function newReturningUser(call, name) {
  const { access_token: token } = await call('/auth/register', { email: `${name}-${Date.now()}@example.com`, password: 'benchmark password 1' });
  await call('/auth/me', { show_onboarding_wizard: false }, token, 'PUT');
  return token;
}

/**
 * The page's clock (`performance.timeOrigin + performance.now()`) minus this process's, from
 * the round trip with the smallest delay, which bounds it best; `uncertainty` is half that trip.
 */
export async function pageClockOffset(browser, trips = 30) {
  const now = () => performance.timeOrigin + performance.now();
  let offset = 0;
  let bestTrip = Infinity;
  for (let i = 0; i < trips; i++) {
    const before = now();
    const pageNow = await browser.execute(() => performance.timeOrigin + performance.now());
    const after = now();
    if (after - before < bestTrip) {
      bestTrip = after - before;
      offset = pageNow - (before + after) / 2;
    }
  }
  return { offset, uncertainty: bestTrip / 2 };
}
