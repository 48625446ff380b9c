import { useUpdateState } from '../update';
import { MessageLine } from './MessageLine';
import { SettingsRow } from './SettingsRow';
import { versionControl, versionDetail } from './settingsText';

/** The installed and published versions, and "Restart to update" when there is one. */
export function VersionRow({ installed }: { installed: string }) {
  const { updateReady, updating, updateError, updateAvailable, latestVersion, onRestartToUpdate } = useUpdateState();
  const control = versionControl(updateReady, updateAvailable);
  const detail = versionDetail(installed, latestVersion);
  // A failed update belongs beside the button that tries again: once there is nothing left to
  // install (the published version is the installed one), it no longer says anything true.
  const failure = control === 'restart' && !updating ? updateError : null;
  return (
    <SettingsRow
      label="Version"
      detail={
        failure ? (
          <>
            {detail}
            <MessageLine message={{ success: false, text: failure }} />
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
