import { contrastRatio, ruleValue, stylesheet } from '../test/contrast';

const css = stylesheet('onboarding/onboarding.css');

describe('the game rows of the wizard', () => {
  it.each(['dark', 'light'] as const)('show "vs" readable against the row in the %s theme (4.5:1)', (theme) => {
    const text = ruleValue(css, '.onboarding-game__vs', 'color', theme);
    const background = ruleValue(css, '.onboarding-game', 'background', theme);
    expect(contrastRatio(text, background)).toBeGreaterThanOrEqual(4.5);
  });
});
