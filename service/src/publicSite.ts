// The service's public web pages outside the API: the privacy policy and the terms,
// which the desktop app opens in the browser from its settings page.
import { escapeHtml } from './http/respond.js';

function page(title: string, paragraphs: string[]): string {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)} · Veltrane Chess Coach</title>
<style>body{font-family:system-ui,sans-serif;background:#f4f4f5;color:#1f1f1f;display:flex;justify-content:center;padding:8vh 16px}
main{background:#fff;border:1px solid #ddd;border-radius:12px;padding:32px 36px;max-width:640px}
h1{font-size:22px;margin:0 0 16px}p{font-size:15px;line-height:1.6;color:#333}</style>
</head><body><main><h1>${escapeHtml(title)}</h1>${paragraphs.map((text) => `<p>${escapeHtml(text)}</p>`).join('')}</main></body></html>`;
}

const PAGES: Record<string, string> = {
  '/privacy': page('Privacy policy', [
    'This coaching service runs on your own computer. Your account, your games, your coaching sessions and their conversations are kept in a database file on this computer and are not sent anywhere else.',
    'Passwords are stored only as salted hashes. Sign-in tokens are stored only as hashes and can be revoked by changing your password.',
    'When you link a Lichess or Chess.com account, or add a game by its address, the service asks that site for the public games of that account or for that game. Nothing else about you is sent to those sites.',
    'Positions are analysed by a chess engine running on this computer.',
  ]),
  '/terms': page('Terms of use', [
    'This local coaching service is provided as is, without warranty of any kind, for your personal chess study.',
    "Games fetched from Lichess and Chess.com remain subject to those sites' own terms of use.",
    'Engine evaluations and coach answers can be wrong; use them as one opinion among others.',
  ]),
};

/** The public page at this path, or null when there is none. */
export const publicPage = (pathname: string): string | null => PAGES[pathname.replace(/\/+$/, '')] ?? null;
