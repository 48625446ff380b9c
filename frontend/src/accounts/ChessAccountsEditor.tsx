import { useEffect, useState } from 'react';
import type { Platform, UserAccounts } from '../api/wire';
import type { AccountLinkController } from './AccountLinkController';
import { UsernameChip } from './UsernameChip';
import { accountInputKey, usernameList } from './usernameLists';
import './accounts.css';

export const PLATFORM_HEADINGS: Record<Platform, string> = { lichess: 'Lichess', chessdotcom: 'Chess.com' };
const PLATFORMS: Platform[] = ['lichess', 'chessdotcom'];

export interface ChessAccountsEditorProps {
  /** The user-accounts record shown; null while it loads. */
  record: UserAccounts | null;
  /** Usually `useAccountLinkController({ record, onRecordUpdated })` of the same record. */
  controller: AccountLinkController;
}

const hasFollowed = (record: UserAccounts | null) =>
  PLATFORMS.some((platform) => usernameList(record, platform, true).length > 0);

/** Own and followed usernames of both sites, with their link inputs. */
export function ChessAccountsEditor({ record, controller }: ChessAccountsEditorProps) {
  // Expanded once for the editor's life: when its first record holds followed names, or on request.
  // An editor opened before the record has loaded decides when the record arrives.
  const [expanded, setFollowExpanded] = useState<boolean | null>(() => (record ? hasFollowed(record) : null));
  useEffect(() => {
    if (expanded === null && record) setFollowExpanded(hasFollowed(record));
  }, [expanded, record]);
  const followExpanded = expanded ?? false;
  // Opened with its button, which then goes: the focus moves on to the first followed input.
  const [followRequested, setFollowRequested] = useState(false);

  return (
    <div className="accounts-editor">
      {PLATFORMS.map((platform) => (
        <PlatformSection key={platform} platform={platform} followed={false} record={record} controller={controller} />
      ))}
      {followExpanded ? (
        <div className="accounts-editor__followed">
          <p className="accounts-editor__note">Games from these accounts won't count as yours.</p>
          {PLATFORMS.map((platform, index) => (
            <PlatformSection key={platform} platform={platform} followed record={record} controller={controller} takeFocus={followRequested && index === 0} />
          ))}
        </div>
      ) : (
        <button
          type="button"
          className="btn-secondary accounts-editor__follow"
          onClick={() => {
            setFollowExpanded(true);
            setFollowRequested(true);
          }}
        >
          + Follow other accounts
        </button>
      )}
    </div>
  );
}

interface SectionProps {
  platform: Platform;
  followed: boolean;
  record: UserAccounts | null;
  controller: AccountLinkController;
  /** The input takes the focus when the section appears. */
  takeFocus?: boolean;
}

function PlatformSection({ platform, followed, record, controller, takeFocus = false }: SectionProps) {
  const key = accountInputKey(platform, followed);
  const text = controller.input[key] ?? '';
  const busy = controller.busy[key] ?? false;
  const error = controller.error[key];
  const names = usernameList(record, platform, followed);
  return (
    <section className="accounts-editor__platform" aria-label={`${PLATFORM_HEADINGS[platform]}${followed ? ' followed' : ''}`}>
      <h4 className="accounts-heading">{PLATFORM_HEADINGS[platform]}</h4>
      {names.length > 0 && (
        <div className="accounts-editor__chips">
          {names.map((name) => (
            <UsernameChip key={name} name={name} onRemove={() => void controller.unlink(platform, followed, name)} />
          ))}
        </div>
      )}
      <div className="accounts-row">
        <input
          className="text-input"
          placeholder="Username"
          autoFocus={takeFocus}
          value={text}
          onChange={(event) => controller.setInput(key, event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void controller.link(platform, followed);
          }}
        />
        <button
          type="button"
          className="btn-primary accounts-row__button"
          disabled={busy || text.trim() === ''}
          onClick={() => void controller.link(platform, followed)}
        >
          {busy ? '…' : followed ? 'Add' : 'Link'}
        </button>
      </div>
      {error && <p className="accounts-error">{error}</p>}
    </section>
  );
}
