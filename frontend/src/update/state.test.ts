import type { ServiceConfig } from '../api/wire';
import { isBlocked, isUpdateAvailable, latestVersion } from './state';

const config = (minimum: unknown, desktop?: unknown) =>
  ({ desktop_minimum_required_version: minimum, versions: desktop === undefined ? {} : { desktop } }) as unknown as ServiceConfig;

describe('derived update state', () => {
  it.each([
    ['current below the minimum', '0.2.94', config('0.3.0'), true],
    ['no minimum', '0.2.94', config('0.0.0'), false],
    ['current equal to the minimum', '0.2.94', config('0.2.94'), false],
    ['current not yet known', '', config('0.3.0'), false],
    ['configuration not yet known', '0.2.94', null, false],
    ['an error answer without a minimum', '0.2.94', { detail: 'Service unavailable' } as unknown as ServiceConfig, false],
    ['a minimum that is not text', '0.2.94', config(3), false],
  ])('blocked with %s', (_case, currentVersion, serviceConfig, expected) => {
    expect(isBlocked({ currentVersion, serviceConfig })).toBe(expected);
  });

  it.each([
    ['configuration not yet known', '0.2.94', null, null],
    ['a newer published version', '0.2.94', config('0.0.0', '0.2.100'), true],
    ['the same version', '0.2.94', config('0.0.0', '0.2.94'), false],
    ['a suffixed version', '1.0.0', config('0.0.0', '1.0.0-beta'), false],
    ['no published version', '0.2.94', config('0.0.0'), false],
    ['current not yet known', '', config('0.0.0', '0.3.0'), false],
  ])('updateAvailable with %s', (_case, currentVersion, serviceConfig, expected) => {
    expect(isUpdateAvailable({ currentVersion, serviceConfig })).toBe(expected);
  });

  it('names the published version, or null', () => {
    expect(latestVersion({ currentVersion: '', serviceConfig: config('0.0.0', '0.3.0') })).toBe('0.3.0');
    expect(latestVersion({ currentVersion: '', serviceConfig: config('0.0.0') })).toBeNull();
    expect(latestVersion({ currentVersion: '', serviceConfig: null })).toBeNull();
  });
});
