import { useUpdateState } from '../update';
import { MessageLine } from './MessageLine';
import { SettingsRow } from './SettingsRow';
import { versionControl, versionDetail } from './settingsText';

/** The installed and published versions, and "Restart to update" when there is one. */
export function VersionRow({ installed }: { installed: string }) {
  const { updateReady, updating, updateError, updateAvailable, latestVersion, onRestartToUpdate } = useUpdateState();
  const control = versionControl(updateReady, updateAvailable);
  const detail = versionDetail(installed, latestVersion);
  return (
    <SettingsRow
      label="Version"
      detail={
        updateError && !updating ? (
          <>
            {detail}
            <MessageLine message={{ success: false, text: updateError }} />
          </>
        ) : (
          detail
        )
      }
    >
      {control === 'restart' ? (
        <button
          type="button"
          className="btn-primary"
          disabled={updating}
          // A failure is shown under the version; the button becomes usable again.
          onClick={() => void onRestartToUpdate().catch(() => undefined)}
        >
          Restart to update
        </button>
      ) : (
        <span className="settings-muted">{control === 'unknown' ? '…' : 'Up to date'}</span>
      )}
    </SettingsRow>
  );
}
