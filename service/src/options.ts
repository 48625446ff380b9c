// The service's command-line options.
import { statSync } from 'node:fs';
import { availableParallelism, homedir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import packageJson from '../package.json' with { type: 'json' };

export interface ServiceOptions {
  port: number;
  dbPath: string;
  /** Page origins allowed to call the API from a browser context. */
  allowedOrigins: string[];
  /** Lowest desktop version the service accepts ("0.0.0": no minimum). */
  minDesktopVersion: string;
  /** Latest published desktop version. */
  desktopVersion: string;
  /** Folder served as the download site under /downloads/ (null: none). */
  downloadsDir: string | null;
  /**
   * Base addresses of the chess sites the service talks to: Lichess, Chess.com's public API,
   * Chess.com's game pages and Chessgames.com. Tests point them all at a local stand-in.
   */
  lichessUrl: string;
  chessdotcomUrl: string;
  chessdotcomWebUrl: string;
  chessgamesUrl: string;
  /** Number of engine processes (one per core by default). */
  engines: number;
  /** Pause between the pieces of a coach answer, as a model writing it would take (0: all at once). */
  answerPaceMs: number;
  /** Request log lines on standard error. */
  log: boolean;
}

export const APP_ORIGIN = 'app://localhost';
export const API_PREFIX = '/api/v1';

export function defaultDbPath(env: NodeJS.ProcessEnv = process.env): string {
  const dataHome = env.XDG_DATA_HOME || join(homedir(), '.local', 'share');
  return join(dataHome, 'veltrane-chess-coach', 'service.sqlite');
}

export function defaultOptions(overrides: Partial<ServiceOptions> = {}): ServiceOptions {
  return {
    port: 8787,
    dbPath: defaultDbPath(),
    allowedOrigins: [APP_ORIGIN],
    minDesktopVersion: '0.0.0',
    desktopVersion: packageJson.version,
    downloadsDir: null,
    lichessUrl: 'https://lichess.org',
    chessdotcomUrl: 'https://api.chess.com',
    chessdotcomWebUrl: 'https://www.chess.com',
    chessgamesUrl: 'https://www.chessgames.com',
    engines: availableParallelism(),
    answerPaceMs: 25,
    log: true,
    ...overrides,
  };
}

const VERSION = /^\d+\.\d+\.\d+$/;

const SITE_FLAGS = [
  ['lichess-url', 'lichessUrl'],
  ['chessdotcom-url', 'chessdotcomUrl'],
  ['chessdotcom-web-url', 'chessdotcomWebUrl'],
  ['chessgames-url', 'chessgamesUrl'],
] as const;

const isWebAddress = (value: string) => URL.canParse(value) && ['http:', 'https:'].includes(new URL(value).protocol);

const FLAGS = {
  port: { type: 'string' },
  db: { type: 'string' },
  'allow-origin': { type: 'string', multiple: true },
  'min-desktop-version': { type: 'string' },
  'desktop-version': { type: 'string' },
  downloads: { type: 'string' },
  'lichess-url': { type: 'string' },
  'chessdotcom-url': { type: 'string' },
  'chessdotcom-web-url': { type: 'string' },
  'chessgames-url': { type: 'string' },
  engines: { type: 'string' },
  'answer-pace-ms': { type: 'string' },
  quiet: { type: 'boolean' },
} as const;

/** One line per option for --help: what it takes and what it does. */
const FLAG_HELP: Record<keyof typeof FLAGS, [string, string]> = {
  port: ['N', 'port to listen on at 127.0.0.1 (default 8787; 0 picks a free one)'],
  db: ['PATH', 'SQLite database file (default: the user data folder)'],
  'allow-origin': ['ORIGIN', `page origin allowed to call the API (repeatable; default ${APP_ORIGIN})`],
  'min-desktop-version': ['X.Y.Z', 'lowest desktop version the service accepts'],
  'desktop-version': ['X.Y.Z', 'latest published desktop version'],
  downloads: ['DIR', 'folder served as the download site under /downloads/'],
  'lichess-url': ['URL', 'address of Lichess'],
  'chessdotcom-url': ['URL', "address of Chess.com's public API"],
  'chessdotcom-web-url': ['URL', "address of Chess.com's game pages"],
  'chessgames-url': ['URL', 'address of Chessgames.com'],
  engines: ['N', 'engine processes, 1 to 64 (default: one per core)'],
  'answer-pace-ms': ['N', "pause between the pieces of a coach's answer, 0 to 1000 ms"],
  quiet: ['', 'no request log on standard error'],
};

export const USAGE = [
  'Usage: coaching service [options]',
  '',
  ...Object.entries(FLAG_HELP).map(([flag, [value, text]]) => `  ${`--${flag}${value ? ` ${value}` : ''}`.padEnd(30)}${text}`),
  `  ${'--help'.padEnd(30)}print these options and exit`,
  '',
].join('\n');

/** True when the command line asks for the options' description. */
export const wantsHelp = (argv: string[]) => argv.includes('--help') || argv.includes('-h');

/** Parses argv; throws an Error with a readable message on bad input. */
export function parseOptions(argv: string[]): ServiceOptions {
  const { values } = parseArgs({ args: argv, strict: true, options: FLAGS });
  const options = defaultOptions();
  if (values.port !== undefined) {
    const port = Number(values.port);
    if (!/^\d+$/.test(values.port) || port < 0 || port > 65535) throw new Error(`--port must be a number from 0 to 65535, not "${values.port}"`);
    options.port = port;
  }
  if (values.db !== undefined) options.dbPath = values.db;
  if (values['allow-origin']) options.allowedOrigins = values['allow-origin'];
  for (const [flag, key] of [['min-desktop-version', 'minDesktopVersion'], ['desktop-version', 'desktopVersion']] as const) {
    const value = values[flag];
    if (value === undefined) continue;
    if (!VERSION.test(value)) throw new Error(`--${flag} must look like 1.2.3, not "${value}"`);
    options[key] = value;
  }
  if (values.downloads !== undefined) {
    if (!isDirectory(values.downloads)) throw new Error(`--downloads must be an existing folder, not "${values.downloads}"`);
    options.downloadsDir = values.downloads;
  }
  for (const [flag, key] of SITE_FLAGS) {
    const value = values[flag];
    if (value === undefined) continue;
    if (!isWebAddress(value)) throw new Error(`--${flag} must be an http or https address, not "${value}"`);
    options[key] = value.replace(/\/+$/, '');
  }
  if (values.engines !== undefined) {
    if (!/^\d+$/.test(values.engines) || Number(values.engines) < 1 || Number(values.engines) > 64) {
      throw new Error(`--engines must be a number from 1 to 64, not "${values.engines}"`);
    }
    options.engines = Number(values.engines);
  }
  if (values['answer-pace-ms'] !== undefined) {
    const pace = values['answer-pace-ms'];
    if (!/^\d+$/.test(pace) || Number(pace) > 1000) throw new Error(`--answer-pace-ms must be a number from 0 to 1000, not "${pace}"`);
    options.answerPaceMs = Number(pace);
  }
  if (values.quiet) options.log = false;
  return options;
}

function isDirectory(path: string): boolean {
  try {
    return statSync(path).isDirectory();
  } catch {
    return false;
  }
}
