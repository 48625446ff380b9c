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
