import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { SignInScreen } from '../auth/SignInScreen';
import { ImportFromOutside } from '../clipboard';
import { OnboardingWizard } from '../onboarding';
import { useAppStore } from '../store';
import { UpdateBanner, useUpdateBlocked, useUpdateLifecycle, VersionGate } from '../update';
import { registerDeepLinkListeners } from './deepLinks';
import { NavBar } from './NavBar';
import { useRouter } from './router';
import { RouteContent } from './routes';
import './shell.css';

/** Loads the profile, then starts one synchronisation per own linked username, Lichess first. */
async function loadProfileAndSync(): Promise<void> {
  await useAppStore.getState().loadUserAccounts();
  const { userAccounts, syncPlatformGames } = useAppStore.getState();
  if (!userAccounts) return;
  const accounts = [
    ...(userAccounts.lichess_usernames ?? []).map((name) => ['lichess', name] as const),
    ...(userAccounts.chessdotcom_usernames ?? []).map((name) => ['chessdotcom', name] as const),
  ];
  for (const [platform, username] of accounts) {
    syncPlatformGames(platform, username).catch(() => undefined);
  }
}

/** The root view: sign-in gate, signed-in layout and the start-up effects. */
export function App() {
  const token = useAppStore((state) => state.token);
  const theme = useAppStore((state) => state.theme);
  const { push, reset } = useRouter();
  const [settingsVisit, setSettingsVisit] = useState(0);
  const tokenAtStart = useRef(token);
  const restoreStarted = useRef(false);
  const blocked = useUpdateBlocked();
  const showBanner = useAppStore((state) => state.updateReady && !state.updateBannerDismissed);
  const onboardingDue = useAppStore((state) => state.userAccounts?.show_onboarding_wizard === true);

  // Before the browser paints, so a stored light theme never flashes dark.
  useLayoutEffect(() => {
    document.documentElement.setAttribute('data-theme', theme);
  }, [theme]);

  useEffect(() => registerDeepLinkListeners(push), [push]);

  useUpdateLifecycle();

  useEffect(() => {
    if (tokenAtStart.current && !restoreStarted.current) {
      restoreStarted.current = true;
      void useAppStore.getState().initializeFromStorage();
    }
  }, []);

  useEffect(() => {
    if (!token) return;
    let loading = false;
    const load = () => {
      loading = true;
      void loadProfileAndSync().finally(() => (loading = false));
    };
    load();
    // A profile the service could not give (it was out of reach) is asked for again when the
    // window is next focused, and the synchronisations that follow it start then.
    const retry = () => {
      if (!loading && useAppStore.getState().userAccounts === null) load();
    };
    window.addEventListener('focus', retry);
    return () => window.removeEventListener('focus', retry);
  }, [token]);

  // Whoever signs in next starts in the library, not on the page the last account left open.
  const tokenSeen = useRef(token);
  useEffect(() => {
    if (tokenSeen.current === token) return;
    tokenSeen.current = token;
    reset('/games');
  }, [token, reset]);

  useEffect(() => {
    // Lets the window's test harness know the page has started.
    document.documentElement.setAttribute('data-app-ready', 'true');
  }, []);

  if (blocked) return <VersionGate />;
  if (!token) return <SignInScreen />;
  return (
    <div className="app-layout">
      <NavBar onOpenSettings={() => setSettingsVisit((visit) => visit + 1)} />
      {showBanner && <UpdateBanner />}
      <main className="app-content">
        <RouteContent settingsVisit={settingsVisit} />
      </main>
      {onboardingDue && <OnboardingWizard />}
      <ImportFromOutside />
    </div>
  );
}
