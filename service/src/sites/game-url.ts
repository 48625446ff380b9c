// Recognising game addresses of the supported sites. Only the address's shape is used: games
// are always fetched from the configured site addresses, never from the host a user typed.

export type GameAddress =
  | { site: 'lichess'; kind: 'game'; id: string }
  | { site: 'lichess'; kind: 'broadcast'; roundId: string; gameId: string }
  | { site: 'chessdotcom'; kind: 'live' | 'daily'; id: string }
  | { site: 'chessgames'; gid: string };

const host = (h: string) => h.toLowerCase().replace(/^(www|m)\./, '');

export function parseGameUrl(text: string): GameAddress | null {
  let url: URL;
  try {
    url = new URL(/^[a-z]+:\/\//i.test(text.trim()) ? text.trim() : `https://${text.trim()}`);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  const parts = url.pathname.split('/').filter(Boolean);
  switch (host(url.hostname)) {
    case 'lichess.org': {
      if (parts[0] === 'broadcast' && parts.length >= 3) {
        const [roundId, gameId] = parts.slice(-2);
        return /^\w{8}$/.test(roundId) && /^\w{8}$/.test(gameId) ? { site: 'lichess', kind: 'broadcast', roundId, gameId } : null;
      }
      // /abcdefgh, /abcdefgh/black, /abcdefghWXYZ (a player's own link to the game)
      const m = /^(\w{8})(\w{4})?$/.exec(parts[0] ?? '');
      return m && parts.length <= 2 ? { site: 'lichess', kind: 'game', id: m[1] } : null;
    }
    case 'chess.com': {
      const path = parts.join('/');
      const m = /^(?:analysis\/)?(?:game\/(live|daily)|(live|daily)\/game|game)\/(\d+)$/.exec(path);
      return m ? { site: 'chessdotcom', kind: (m[1] ?? m[2] ?? 'live') as 'live' | 'daily', id: m[3] } : null;
    }
    case 'chessgames.com': {
      const gid = url.searchParams.get('gid');
      return gid && /^\d+$/.test(gid) ? { site: 'chessgames', gid } : null;
    }
    default:
      return null;
  }
}
