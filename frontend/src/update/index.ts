// Update check and version gate: what the root view and the settings page use.
export { isVersionOlder } from './version';
export { isBlocked, isUpdateAvailable, latestVersion } from './state';
export { updateActions } from './updateSlice';
export { useUpdateBlocked, useUpdateState } from './useUpdateState';
export { useUpdateLifecycle } from './useUpdateLifecycle';
export { UpdateBanner } from './UpdateBanner';
export { UpdateRequiredScreen } from './UpdateRequiredScreen';
export { VersionGate } from './VersionGate';
export { CheckerBackdrop } from './CheckerBackdrop';
export { KingIcon } from './KingIcon';
