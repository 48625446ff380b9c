import { ruleValue, stylesheet } from '../test/contrast';

const css = stylesheet('auth/SignInScreen.css');
const alphas = (shadow: string) => [...shadow.matchAll(/rgba\([^)]*,\s*([\d.]+)\)/g)].map((match) => Number(match[1]));

describe('the sign-in card', () => {
  it.each([
    ['dark', 0.5],
    ['light', 0.15],
  ] as const)('casts a shadow of the %s theme, no darker than %s', (theme, darkest) => {
    const shadow = ruleValue(css, '.sign-in__card', 'box-shadow', theme);
    expect(alphas(shadow).length).toBeGreaterThan(0);
    expect(Math.max(...alphas(shadow))).toBeLessThanOrEqual(darkest);
  });
});
