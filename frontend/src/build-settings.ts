export interface BuildSettings {
  apiBase: string;
  frontendUrl: string;
  updateManifestUrls: string[];
  updatePublicKey: string;
}

declare const __BUILD_SETTINGS__: BuildSettings;

export const BUILD_SETTINGS: BuildSettings = __BUILD_SETTINGS__;
