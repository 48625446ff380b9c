export interface BuildSettings {
  apiBase: string;
  frontendUrl: string;
  /** Origin of the service's public web site, where the privacy policy and terms live. */
  publicSiteUrl: string;
  updateManifestUrls: string[];
  updatePublicKey: string;
}

declare const __BUILD_SETTINGS__: BuildSettings;

export const BUILD_SETTINGS: BuildSettings = __BUILD_SETTINGS__;
