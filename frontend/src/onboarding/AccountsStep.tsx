import { UsernameChip, usernameList, type AccountLinkController } from '../accounts';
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
        const text = controller.input[platform] ?? '';
        const busy = controller.busy[platform] ?? false;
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
            <div className="onboarding-link-row">
              <input
                className="text-input"
                placeholder="Username"
                value={text}
                onChange={(event) => controller.setInput(platform, event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === 'Enter') void controller.link(platform, false);
                }}
              />
              <button
                type="button"
                className="btn-primary onboarding-button"
                disabled={busy || text.trim() === ''}
                onClick={() => void controller.link(platform, false)}
              >
                {busy ? '…' : 'Link'}
              </button>
            </div>
            {error && <p className="onboarding-error">{error}</p>}
          </section>
        );
      })}
    </div>
  );
}
