import { OwnAccountLinkRow, UsernameChip, usernameList, type AccountLinkController } from '../accounts';
import type { Platform, UserAccounts } from '../api/wire';

const PLATFORMS: { platform: Platform; heading: string }[] = [
  { platform: 'lichess', heading: 'Lichess' },
  { platform: 'chessdotcom', heading: 'Chess.com' },
];

export interface AccountsStepProps {
  record: UserAccounts | null;
  controller: AccountLinkController;
}

/** Step 1: the user's own Lichess and Chess.com usernames. */
export function AccountsStep({ record, controller }: AccountsStepProps) {
  return (
    <div className="onboarding-step">
      <p className="onboarding-intro">Link your chess accounts to import your games and get personalized coaching.</p>
      {PLATFORMS.map(({ platform, heading }) => {
        const error = controller.error[platform];
        const names = usernameList(record, platform, false);
        return (
          <section key={platform} className="onboarding-platform" aria-label={heading}>
            <h4 className="onboarding-platform__heading">{heading}</h4>
            {names.length > 0 && (
              <div className="onboarding-chips">
                {names.map((name) => (
                  <UsernameChip key={name} name={name} onRemove={() => void controller.unlink(platform, false, name)} />
                ))}
              </div>
            )}
            <OwnAccountLinkRow
              controller={controller}
              platform={platform}
              placeholder="Username"
              rowClass="onboarding-link-row"
              buttonClass="btn-primary onboarding-button"
              busyLabel="…"
            />
            {error && <p className="onboarding-error">{error}</p>}
          </section>
        );
      })}
    </div>
  );
}
