import { isVersionOlder } from './version';

describe('isVersionOlder', () => {
  it.each([
    ['0.2.94', '0.3.0', true],
    ['0.3.0', '0.2.94', false],
    ['0.2.94', '0.2.100', true],
    ['0.2.100', '0.2.94', false],
    ['0.2.94', '0.2.94', false],
    ['1.9.9', '2.0.0', true],
    ['2.0.0', '1.99.99', false],
    ['1.0.0', '1.0.0-beta', false],
    ['1.0.0-beta', '1.0.0', false],
    ['1.0', '1.0.1', false],
    ['1.0.1', '1.0', false],
    ['1.0', '1.1', true],
    ['1.0.0.9', '1.0.1', true],
    ['1.0.1', '1.0.1.9', false],
    ['0-beta.5.0', '1.0.0', false],
    ['1.x.0', '1.2.0', false],
    ['.1.0', '0.2.0', true],
    ['', '0.0.1', false],
  ])('%j older than %j is %s', (a, b, expected) => {
    expect(isVersionOlder(a, b)).toBe(expected);
  });
});
