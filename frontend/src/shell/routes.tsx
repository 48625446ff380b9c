import { useEffect } from 'react';
import { useAppStore } from '../store';
import { useRouter } from './router';

// Minimal pages until the workspace, library and settings screens are assembled here.

function CoachWorkspace() {
  const coachingSessionId = useAppStore((state) => state.coachingSessionId);
  const { replace } = useRouter();
  useEffect(() => {
    if (!coachingSessionId) replace('/games');
  }, [coachingSessionId, replace]);
  return coachingSessionId ? <section className="page-placeholder">Coach workspace</section> : null;
}

function GamesPage() {
  return <section className="page-placeholder">Game library</section>;
}

function SettingsPage() {
  return <section className="page-placeholder">Settings</section>;
}

/** The content of the current path; `settingsVisit` rebuilds the settings page on each visit. */
export function RouteContent({ settingsVisit }: { settingsVisit: number }) {
  const { path } = useRouter();
  switch (path) {
    case '/':
      return <CoachWorkspace />;
    case '/games':
      return <GamesPage />;
    case '/settings':
      return (
        <div className="settings-scroll">
          <SettingsPage key={settingsVisit} />
        </div>
      );
    default:
      return null;
  }
}
