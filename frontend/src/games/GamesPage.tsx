import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { Game, Platform } from '../api/wire';
import { LinkAccountDialog, ownAccounts } from '../accounts';
import { useRouter } from '../shell/router';
import { useAppStore } from '../store';
import type { GamesFilters } from '../store/types';
import { AddGameDialog } from './AddGameDialog';
import { GameCard } from './GameCard';
import { displayOrder } from './gameValues';
import { keepLibraryPlace, keptLibraryPlace, placeToResume } from './libraryPlace';
import type { CardWindow } from './useCardWindow';
import { useCardWindow } from './useCardWindow';
import { scrollAreaOf } from './useSeenOnce';
import './games.css';

const ANALYZED: [GamesFilters['analyzed'], string][] = [
  ['all', 'All'],
  ['no', 'To review'],
  ['yes', 'Reviewed'],
];
const OWNERSHIP: [GamesFilters['ownership'], string][] = [
  ['all', 'Everyone'],
  ['mine', 'Mine'],
  ['subscribed', 'Subscribed'],
];
const SOURCES: [GamesFilters['source'], string][] = [
  ['all', 'All platforms'],
  ['lichess', 'Lichess'],
  ['chessdotcom', 'Chess.com'],
  ['import', 'Manual'],
];
const SITE_NAMES: Record<Platform, string> = { lichess: 'lichess', chessdotcom: 'chess.com' };

const messageOf = (err: unknown, fallback: string) => (err instanceof Error && err.message) || fallback;
const syncKey = (platform: Platform, username: string) => `${platform}:${username}`;
const counted = (n: number, what: string) => `${n} game${n === 1 ? '' : 's'} ${what}`;

/** The grid's padding for the rows left out above and below, each row at its measured height. */
function gridWindowStyle(view: CardWindow, rows: number) {
  return {
    paddingTop: view.first * view.rowHeight,
    paddingBottom: Math.max(0, rows - view.last) * view.rowHeight,
    gridAutoRows: view.rowHeight - view.gap,
  };
}

/** The game library: filters, sync buttons, the card grid paged as it scrolls. */
export function GamesPage() {
  const token = useAppStore((state) => state.token);
  if (!token) return <p className="games-page__signed-out">Sign in to see your games.</p>;
  return <GameLibrary token={token} />;
}

function GameLibrary({ token }: { token: string }) {
  const { push, previous } = useRouter();
  const games = useAppStore((state) => state.games);
  const isLoading = useAppStore((state) => state.isLoadingGames);
  const hasMore = useAppStore((state) => state.gamesHasMore);
  const filters = useAppStore((state) => state.gamesFilters);
  const loaded = useAppStore((state) => state.gamesOffset);
  const loadError = useAppStore((state) => state.gamesLoadError);
  const activeSessionId = useAppStore((state) => state.coachingSessionId);
  const userAccounts = useAppStore((state) => state.userAccounts);
  const actions = useAppStore(
    useShallow((state) => ({
      loadGames: state.loadGames,
      loadMoreGames: state.loadMoreGames,
      startSessionFromGame: state.startSessionFromGame,
      syncPlatformGames: state.syncPlatformGames,
      loadUserAccounts: state.loadUserAccounts,
    })),
  );

  const [startingId, setStartingId] = useState<string | null>(null);
  const [syncingKey, setSyncingKey] = useState<string | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [linkOpen, setLinkOpen] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const starting = useRef(false);

  // Back from the workspace, the reader finds the list as it was left: the pages already loaded,
  // at the same height. Any other visit loads the first page afresh.
  const [resumed] = useState(() => {
    const { gamesFilters, gamesOffset, games: list, gamesLoadError } = useAppStore.getState();
    const current = { token, filters: gamesFilters, loaded: gamesOffset, count: list.length, loadFailed: gamesLoadError !== null };
    return placeToResume(keptLibraryPlace(), current, previous);
  });
  const resumedToken = useRef(resumed ? token : null);
  useEffect(() => {
    if (resumedToken.current === token) return;
    resumedToken.current = null;
    void actions.loadGames();
  }, [token, actions]);

  const ordered = useMemo(() => displayOrder(games, activeSessionId), [games, activeSessionId]);
  // A library of thousands of cards draws only the rows near the visible part.
  const [grid, setGrid] = useState<HTMLDivElement | null>(null);
  const cardWindow = useCardWindow(grid, ordered.length, resumed?.view ?? null);
  const windowed = cardWindow.columns > 0;
  const firstCard = windowed ? cardWindow.first * cardWindow.columns : 0;
  const drawnGames = useMemo(
    () => (windowed ? ordered.slice(firstCard, cardWindow.last * cardWindow.columns) : ordered),
    [ordered, windowed, firstCard, cardWindow.last, cardWindow.columns],
  );
  const windowStyle = windowed ? gridWindowStyle(cardWindow, Math.ceil(ordered.length / cardWindow.columns)) : undefined;
  // A card reached with Tab is scrolled into view only as far as its own edge, so the sentinel
  // under the grid never shows to a reader on the keyboard: the last card taking the focus asks
  // for the next page instead.
  const lastGameId = ordered.length > 0 ? ordered[ordered.length - 1].id : null;
  const onGridFocus = (event: FocusEvent<HTMLDivElement>) => {
    const card = (event.target as HTMLElement).closest('[data-game-id]');
    if (hasMore && lastGameId !== null && card?.getAttribute('data-game-id') === lastGameId) void actions.loadMoreGames();
  };
  // Cards that have risen once do not rise again when they come back into the drawn rows; a
  // list loaded afresh (a filter, a refresh), which starts empty, rises anew.
  const risenRef = useRef(resumed?.risen ?? new Set<string>());
  if (games.length === 0 && risenRef.current.size > 0) risenRef.current = new Set<string>();
  const risen = risenRef.current;

  // The place the library is left at, kept up to date as the reader scrolls.
  const scrollArea = useRef<HTMLDivElement>(null);
  const scrollTop = useRef(resumed?.scrollTop ?? 0);
  const placeNow = useRef({ filters, loaded, view: cardWindow as CardWindow | null });
  placeNow.current = { filters, loaded, view: windowed ? cardWindow : null };
  useLayoutEffect(() => {
    const area = scrollArea.current;
    if (!area) return;
    if (resumed) area.scrollTop = resumed.scrollTop;
    const onScroll = () => (scrollTop.current = area.scrollTop);
    area.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      area.removeEventListener('scroll', onScroll);
      // Read from the page itself while it is still there: its scroll event lags a frame behind.
      const left = area.isConnected ? area.scrollTop : scrollTop.current;
      keepLibraryPlace({ token, ...placeNow.current, scrollTop: left, risen: risenRef.current });
    };
  }, [resumed, token]);
  const accounts = useMemo(() => ownAccounts(userAccounts), [userAccounts]);
  const activeGame = activeSessionId ? games.find((game) => game.session_id === activeSessionId) : undefined;
  const filtered = filters.analyzed !== 'all' || filters.ownership !== 'all' || filters.source !== 'all';

  const subtitle = activeGame
    ? `Active session: ${activeGame.white_player || 'White'} vs ${activeGame.black_player || 'Black'}`
    : games.length > 0
      ? // The "Reviewed" list holds no game waiting for its review.
        counted(games.length, filters.analyzed === 'yes' ? 'reviewed' : 'ready to review')
      : 'Your games, ready for review';

  const onStart = useCallback(
    async (game: Game) => {
      if (starting.current) return;
      starting.current = true;
      setStartingId(game.id);
      setError(null);
      try {
        await actions.startSessionFromGame(game);
        push('/');
      } catch (err) {
        setError(messageOf(err, 'Failed to start session'));
      } finally {
        starting.current = false;
        setStartingId(null);
      }
    },
    [actions, push],
  );
  const onResume = useCallback(() => push('/'), [push]);

  const sync = async (platform: Platform, username: string) => {
    const key = syncKey(platform, username);
    setSyncingKey(key);
    setError(null);
    try {
      await actions.syncPlatformGames(platform, username);
    } catch (err) {
      setError(messageOf(err, 'Sync failed'));
    } finally {
      // Only this sync's mark: another account's sync started meanwhile keeps its own.
      setSyncingKey((current) => (current === key ? null : current));
    }
  };
  const syncing = (platform: Platform, username: string) => syncingKey === syncKey(platform, username);

  const setFilter = (change: Partial<GamesFilters>) => void actions.loadGames(change, true);

  return (
    <div className="games-page" ref={scrollArea}>
      <header className="games-header chess-grid-bg">
        <div className="games-header__titles">
          <h1 className="games-header__title">Your games</h1>
          <p className="games-header__subtitle">{subtitle}</p>
        </div>
        <div className="games-header__actions">
          {activeSessionId && (
            <button type="button" className="games-header__resume" onClick={() => push('/')}>
              → Resume coaching
            </button>
          )}
          <button type="button" className="btn-primary" onClick={() => setAddOpen(true)}>
            + Add Game
          </button>
          <button type="button" className="games-header__refresh" title="Refresh" aria-label="Refresh" onClick={() => void actions.loadGames()}>
            ↻
          </button>
        </div>
      </header>

      <div className="games-body">
        {accounts.length > 0 && (
          <div className="games-sync-chips">
            {accounts.map(({ platform, username }) => (
              <button
                key={syncKey(platform, username)}
                type="button"
                className="pill-toggle games-sync-chip"
                disabled={syncing(platform, username)}
                onClick={() => void sync(platform, username)}
              >
                {syncing(platform, username) ? 'Syncing…' : `↻ ${username} · ${SITE_NAMES[platform]}`}
              </button>
            ))}
          </div>
        )}

        <div className="games-filters">
          <div className="segmented" role="group" aria-label="Review state">
            {ANALYZED.map(([value, label]) => (
              <button
                key={value}
                type="button"
                className={filters.analyzed === value ? 'segmented--active' : undefined}
                aria-pressed={filters.analyzed === value}
                onClick={() => setFilter({ analyzed: value })}
              >
                {label}
              </button>
            ))}
          </div>
          <div className="games-filters__gap" />
          {OWNERSHIP.map(([value, label]) => (
            <button
              key={value}
              type="button"
              className={`pill-toggle${filters.ownership === value ? ' pill-toggle--active' : ''}`}
              aria-pressed={filters.ownership === value}
              onClick={() => setFilter({ ownership: value })}
            >
              {label}
            </button>
          ))}
          <select
            className="games-filters__source"
            aria-label="Platform"
            value={filters.source}
            onChange={(event) => setFilter({ source: event.target.value as GamesFilters['source'] })}
          >
            {SOURCES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </div>

        {(error ?? loadError) && (
          <p className="games-error" role="alert">
            {error ?? loadError}
          </p>
        )}

        {games.length === 0 && !isLoading && !loadError && (
          <EmptyState
            filtered={filtered}
            accounts={accounts}
            syncing={syncing}
            onClearFilters={() => setFilter({ analyzed: 'all', ownership: 'all', source: 'all' })}
            onLink={() => setLinkOpen(true)}
            onAdd={() => setAddOpen(true)}
            onSync={(platform, username) => void sync(platform, username)}
          />
        )}

        <div className="game-grid" ref={setGrid} style={windowStyle} onFocus={onGridFocus} data-landing>
          {drawnGames.map((game, i) => (
            <GameCard
              key={game.id}
              game={game}
              index={i + firstCard}
              risen={risen}
              fresh={!game.has_session}
              activeSessionId={activeSessionId}
              starting={startingId === game.id}
              onStart={onStart}
              onResume={onResume}
            />
          ))}
        </div>

        {/* Observed anew whenever the list grows, so a sentinel still in view asks for the next page; a
            failed load leaves it alone, so a service that is down is not asked again and again. */}
        {hasMore && <Sentinel key={games.length} onVisible={actions.loadMoreGames} />}
        {isLoading && games.length > 0 && <p className="games-loading">Loading…</p>}
      </div>

      <AddGameDialog
        open={addOpen}
        onClose={() => setAddOpen(false)}
        onImported={(game, opened) => {
          // A game taken from its address opens at once, as PGN and FEN imports do.
          if (opened) push('/');
          else void onStart(game);
        }}
      />
      <LinkAccountDialog
        open={linkOpen}
        onClose={() => setLinkOpen(false)}
        onLinked={() => {
          void actions.loadUserAccounts();
          void actions.loadGames();
        }}
      />
    </div>
  );
}

interface EmptyStateProps {
  filtered: boolean;
  accounts: { platform: Platform; username: string }[];
  syncing(platform: Platform, username: string): boolean;
  onClearFilters(): void;
  onLink(): void;
  onAdd(): void;
  onSync(platform: Platform, username: string): void;
}

function EmptyState({ filtered, accounts, syncing, onClearFilters, onLink, onAdd, onSync }: EmptyStateProps) {
  if (filtered) {
    return (
      <div className="games-empty" data-landing>
        <div className="games-empty__icon">♟</div>
        <p className="games-empty__title">No games match these filters</p>
        <button type="button" className="pill-toggle" onClick={onClearFilters}>
          Clear filters
        </button>
      </div>
    );
  }
  if (accounts.length === 0) {
    return (
      <div className="games-empty" data-landing>
        <div className="games-empty__icon">♟</div>
        <p className="games-empty__title">Let's bring in your games</p>
        <p className="games-empty__text">
          Link your Lichess or Chess.com account and we'll sync your games automatically — ready to review.
        </p>
        <button type="button" className="btn-primary" onClick={onLink}>
          Link an account
        </button>
        <button type="button" className="games-empty__manual" onClick={onAdd}>
          or import a single game manually
        </button>
      </div>
    );
  }
  return (
    <div className="games-empty" data-landing>
      <p className="games-empty__title">No games yet</p>
      <p className="games-empty__text">Sync one of your linked accounts to import your latest games.</p>
      <div className="games-empty__buttons">
        {accounts.map(({ platform, username }) => (
          <button
            key={`${platform}:${username}`}
            type="button"
            className="btn-primary"
            disabled={syncing(platform, username)}
            onClick={() => onSync(platform, username)}
          >
            {syncing(platform, username) ? 'Syncing…' : `↻ Sync ${username}`}
          </button>
        ))}
      </div>
    </div>
  );
}

/** A 1 px line after the grid; asks for the next page when a tenth of it shows. */
function Sentinel({ onVisible }: { onVisible(): Promise<void> }) {
  const line = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = line.current;
    if (!element || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void onVisible();
      },
      { root: scrollAreaOf(element), threshold: 0.1 },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [onVisible]);
  return <div ref={line} className="games-sentinel" data-testid="games-sentinel" />;
}
