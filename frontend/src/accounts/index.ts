// Chess-site accounts: linking, following and synchronising usernames.
export { useAccountLinkController, ALREADY_LINKED } from './AccountLinkController';
export type { AccountLinkController, AccountLinkOptions } from './AccountLinkController';
export { ChessAccountsEditor } from './ChessAccountsEditor';
export type { ChessAccountsEditorProps } from './ChessAccountsEditor';
export { LinkAccountDialog } from './LinkAccountDialog';
export type { LinkAccountDialogProps } from './LinkAccountDialog';
export { OwnAccountLinkRow } from './OwnAccountLinkRow';
export type { OwnAccountLinkRowProps } from './OwnAccountLinkRow';
export { UsernameChip } from './UsernameChip';
export type { UsernameChipProps } from './UsernameChip';
export { usernameListField, usernameList, ownAccounts, accountsSummary, accountInputKey } from './usernameLists';
export type { UsernameListField, AccountInputKey } from './usernameLists';
export { syncPlatformGames } from './syncPlatformGames';
