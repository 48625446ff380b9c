// The first-run wizard: own chess accounts, then a first coaching session.
export { OnboardingWizard } from './OnboardingWizard';
export { gameMetaLine, resultLabel, sourceLabel } from './gameRow';
