import type { ServiceConfig } from '../api/wire';
import { isVersionOlder } from './version';

/** The fields the update state derives from. */
export interface UpdateInputs {
  currentVersion: string;
  serviceConfig: ServiceConfig | null;
}

const NO_MINIMUM = '0.0.0';

/** The running version is below the service's minimum: only the update-required screen is drawn. */
export function isBlocked({ currentVersion, serviceConfig }: UpdateInputs): boolean {
  const minimum: unknown = serviceConfig?.desktop_minimum_required_version;
  return (
    currentVersion !== '' &&
    typeof minimum === 'string' &&
    minimum !== NO_MINIMUM &&
    isVersionOlder(currentVersion, minimum)
  );
}

/** The latest published desktop version, or null when the service names none. */
export function latestVersion({ serviceConfig }: UpdateInputs): string | null {
  const published: unknown = serviceConfig?.versions?.desktop;
  return typeof published === 'string' ? published : null;
}

/** Null until the configuration is known; then whether a newer version is published. */
export function isUpdateAvailable(inputs: UpdateInputs): boolean | null {
  if (inputs.serviceConfig === null) return null;
  const latest = latestVersion(inputs);
  return inputs.currentVersion !== '' && latest !== null && isVersionOlder(inputs.currentVersion, latest);
}
