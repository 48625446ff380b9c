import { BUILD_SETTINGS } from '../build-settings';

// The host's content policy is built from the same settings, so the page can
// reach exactly these origins.
export const API_BASE: string = BUILD_SETTINGS.apiBase;
export const FRONTEND_URL: string = BUILD_SETTINGS.frontendUrl;
