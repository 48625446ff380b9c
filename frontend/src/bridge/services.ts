import { invoke } from './host';

// Names under which the page reaches the shell's own services through
// window.__host.invoke; the host's src/shell/shell.h uses the same names.
export const SHELL_SERVICES = {
  appVersion: 'app:version', // () -> "0.2.94"
  openUrl: 'opener:open_url', // {url, with?} -> null
  restart: 'process:restart', // () -> never resolves in practice
  updateCheck: 'updater:check', // () -> null | update record
  updateInstall: 'updater:install', // () -> null once installation started
  messageDialog: 'dialog:message', // {title?, message} -> null
} as const;

export interface UpdateRecord {
  available: boolean;
  version?: string;
  currentVersion?: string;
  date?: string;
  body?: string;
}

export const appVersion = () => invoke<string>(SHELL_SERVICES.appVersion);

/** Hands a web address to the system's default browser. */
export async function openUrl(url: string, withApp?: string): Promise<void> {
  await invoke(SHELL_SERVICES.openUrl, withApp === undefined ? { url } : { url, with: withApp });
}

export async function restartApp(): Promise<void> {
  await invoke(SHELL_SERVICES.restart);
}

export const checkForUpdate = () => invoke<UpdateRecord | null>(SHELL_SERVICES.updateCheck);

/** Downloads, verifies and starts installing the update the last check found. */
export async function installUpdate(): Promise<void> {
  await invoke(SHELL_SERVICES.updateInstall);
}
