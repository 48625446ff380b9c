// Account records exchanged with the coaching service (snake_case as on the wire).

export type Platform = 'lichess' | 'chessdotcom';

export interface UserAccounts {
  email: string;
  has_password: boolean;
  has_google: boolean;
  /** Absent counts as on. */
  discord_bot_enabled?: boolean;
  lichess_usernames?: string[];
  chessdotcom_usernames?: string[];
  subscribed_lichess_usernames?: string[];
  subscribed_chessdotcom_usernames?: string[];
  show_onboarding_wizard: boolean;
}

/** PUT /auth/me: any subset; a list is always the whole new list. */
export interface UserAccountsUpdate {
  discord_bot_enabled?: boolean;
  show_onboarding_wizard?: boolean;
  lichess_usernames?: string[];
  chessdotcom_usernames?: string[];
  subscribed_lichess_usernames?: string[];
  subscribed_chessdotcom_usernames?: string[];
}

export interface Credentials {
  email: string;
  password: string;
}

export interface AuthTokenResponse {
  access_token: string;
  token_type: 'bearer';
}

export interface PasswordChange {
  /** May be left out only by an account that has no password yet. */
  current_password?: string;
  new_password: string;
}

export interface EmailChange {
  new_email: string;
  current_password: string;
}

export type GoogleAuthorizeSource = 'desktop' | 'desktop-link';

export interface GoogleAuthorizeResponse {
  url: string;
}

export interface GoogleLinkComplete {
  google_jwt: string;
}

export interface ServiceConfig {
  desktop_minimum_required_version: string;
  versions: { desktop?: string };
}

export interface PlatformValidateResponse {
  platform: Platform;
  username: string;
}
