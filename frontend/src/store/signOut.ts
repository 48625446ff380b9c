import { initialFields } from './initialState';
import type { StoreFields } from './types';

/**
 * Fields that describe this program and machine rather than the signed-in account: the
 * theme the player chose for the window, the running version, the service's published
 * versions and the host's update state (an update found or being installed is the same
 * for whoever signs in next, and a banner closed with "×" stays closed until the program
 * restarts). Signing out keeps these and nothing else.
 */
export const DEVICE_FIELDS = ['theme', 'currentVersion', 'serviceConfig', 'updateReady', 'updating', 'updateBannerDismissed'] as const;

type DeviceField = (typeof DEVICE_FIELDS)[number];

/** Every other field at its initial value: what the store holds once an account has signed out. */
export function signedOutFields(): Omit<StoreFields, DeviceField> {
  const fields: Partial<StoreFields> = initialFields();
  for (const key of DEVICE_FIELDS) delete fields[key];
  return fields as Omit<StoreFields, DeviceField>;
}
