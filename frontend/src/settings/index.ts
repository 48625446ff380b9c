// The settings page and its building blocks.
export { SettingsPage } from './SettingsPage';
export { SettingsSection } from './SettingsSection';
export type { SettingsSectionProps } from './SettingsSection';
export { SettingsRow } from './SettingsRow';
export type { SettingsRowProps } from './SettingsRow';
export { ToggleSwitch } from './ToggleSwitch';
export type { ToggleSwitchProps } from './ToggleSwitch';
export { GoogleConnectButton } from './GoogleConnectButton';
export type { GoogleConnectButtonProps } from './GoogleConnectButton';
export { SignInMethodsRow } from './SignInMethodsRow';
export type { SignInMethodsRowProps } from './SignInMethodsRow';
export { failureText } from './settingsText';
