import { BUILD_SETTINGS } from '../build-settings';

/** A page of the service's public web site (privacy policy, terms), opened in the system browser. */
export const publicSitePage = (path: '/privacy' | '/terms') => BUILD_SETTINGS.publicSiteUrl.replace(/\/+$/, '') + path;
