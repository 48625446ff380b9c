import { useAppStore } from '../store';
import { UpdateRequiredScreen } from './UpdateRequiredScreen';

/** The update-required screen fed from the update state. */
export function VersionGate() {
  const currentVersion = useAppStore((state) => state.currentVersion);
  const minimum = useAppStore((state) => state.serviceConfig?.desktop_minimum_required_version);
  const updateAndRestart = useAppStore((state) => state.updateAndRestart);
  const error = useAppStore((state) => state.updateError);
  return (
    <UpdateRequiredScreen currentVersion={currentVersion} minimumVersion={String(minimum)} onUpdate={updateAndRestart} error={error} />
  );
}
