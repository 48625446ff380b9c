import { GamesPage } from '../games';
import { SettingsPage } from '../settings';
import { CoachWorkspace } from '../workspace';
import { useRouter } from './router';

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
