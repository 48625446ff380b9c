import { useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { importGame, validateSessionInput } from '../api/endpoints';
import type { Game } from '../api/wire';
import { invoke } from '../bridge';
import { useFocusTrap } from '../dialogs';
import { useAppStore, type Orientation } from '../store';
import { OwnSideChoice, sideChoiceNeeded } from './OwnSideChoice';
import './games.css';

export interface AddGameDialogProps {
  open: boolean;
  onClose(): void;
  /** Called with the imported game record after each successful import; `opened` when a session was opened on it. */
  onImported(game: Game, opened: boolean): void;
  /**
   * Text brought from outside (the clipboard, a dropped file): opens filled in, on the "PGN / FEN"
   * tab, or on "From URL" for an address.
   */
  initial?: { pgn?: string; fen?: string; url?: string; error?: string };
}

type Tab = 'url' | 'pgn';
type Section = 'url' | 'pgn' | 'fen';

const PGN_PLACEHOLDER = '[White "Player 1"]\n[Black "Player 2"]\n\n1. e4 e5 ...';
const FEN_PLACEHOLDER = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1';

// The service client fails with an Error, the host with its error text.
const messageOf = (err: unknown, fallback: string) => (typeof err === 'string' && err) || (err instanceof Error && err.message) || fallback;

interface Form {
  tab: Tab;
  text: Record<Section, string>;
  urlIsSelf: boolean;
  pgnIsSelf: boolean;
  /** The side the player had in a PGN whose names are none of their linked accounts. */
  pgnSide: Orientation;
  busy: Record<Section, boolean>;
  error: Record<Section, string | null>;
}

const initialForm = (initial?: AddGameDialogProps['initial']): Form => ({
  tab: initial && initial.url === undefined ? 'pgn' : 'url',
  text: { url: initial?.url ?? '', pgn: initial?.pgn ?? '', fen: initial?.fen ?? '' },
  urlIsSelf: true,
  pgnIsSelf: false,
  pgnSide: 'white',
  busy: { url: false, pgn: false, fen: false },
  error: { url: null, pgn: initial?.error ?? null, fen: null },
});

/** Adds one game by its address, its PGN or a FEN, then opens a session on PGN and FEN imports. */
export function AddGameDialog({ open, onClose, onImported, initial }: AddGameDialogProps) {
  const [form, setForm] = useState(() => initialForm(initial));
  const panel = useRef<HTMLDivElement>(null);
  // Enter in a field is not stopped by its disabled button: a second press while the first import
  // runs would import the game (and open a session on it) twice.
  const running = useRef<Record<Section, boolean>>({ url: false, pgn: false, fen: false });
  const accounts = useAppStore((state) => state.userAccounts);

  const setText = (section: Section, value: string) => setForm((f) => ({ ...f, text: { ...f.text, [section]: value } }));
  const setBusy = (section: Section, value: boolean) => {
    running.current[section] = value;
    setForm((f) => ({ ...f, busy: { ...f.busy, [section]: value } }));
  };
  const setError = (section: Section, value: string | null) =>
    setForm((f) => ({ ...f, error: { ...f.error, [section]: value } }));

  const resetAndClose = () => {
    setForm(initialForm());
    onClose();
  };
  const succeed = (game: Game, opened: boolean) => {
    onImported(game, opened);
    resetAndClose();
  };

  const openFile = async () => {
    setError('pgn', null);
    try {
      const text = await invoke<string | null>('open_pgn_file');
      if (text !== null) setText('pgn', text);
    } catch (err) {
      setError('pgn', messageOf(err, 'Failed to read file'));
    }
  };

  const importUrl = async () => {
    const url = form.text.url.trim();
    if (!url || running.current.url) return;
    setBusy('url', true);
    setError('url', null);
    try {
      const game = await importGame({ url, is_self: form.urlIsSelf });
      useAppStore.getState().addGameToList(game);
      succeed(game, false);
    } catch (err) {
      setError('url', messageOf(err, 'Could not import game from this URL'));
    } finally {
      setBusy('url', false);
    }
  };

  // PGN and FEN: validated first, imported, then a session is opened on the validated start.
  const importPosition = async (section: 'pgn' | 'fen') => {
    const text = form.text[section].trim();
    if (!text || running.current[section]) return;
    const isPgn = section === 'pgn';
    const chosenSide = isPgn && form.pgnIsSelf && sideChoiceNeeded(text, accounts) ? form.pgnSide : null;
    setBusy(section, true);
    setError(section, null);
    try {
      const check = await validateSessionInput(isPgn ? { pgn: text } : { fen: text });
      if (!check.valid || !check.root_fen) {
        setError(section, check.error || (isPgn ? 'Invalid PGN' : 'Invalid FEN'));
        return;
      }
      const game = await importGame(
        isPgn ? { pgn: text, is_self: form.pgnIsSelf, ...(chosenSide ? { player_color: chosenSide } : {}) } : { fen: check.root_fen },
      );
      const store = useAppStore.getState();
      store.addGameToList(game);
      // The session is linked to the record just imported, so the library holds the game once.
      await store.createManualSession({
        fen: check.root_fen,
        pgn: isPgn ? text : null,
        name: isPgn ? (check.suggested_name ?? '') : null,
        game_id: game.id,
        ...(chosenSide ? { player_color: chosenSide } : game.player_color ? { player_color: game.player_color } : {}),
      });
      const sessionId = useAppStore.getState().coachingSessionId;
      if (sessionId) store.addGameToList({ ...game, has_session: true, session_id: sessionId });
      succeed(game, sessionId !== null);
    } catch (err) {
      setError(section, messageOf(err, isPgn ? 'Failed to import PGN' : 'Failed to import FEN'));
    } finally {
      setBusy(section, false);
    }
  };

  const enterSubmits = (submit: () => void) => (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      submit();
    }
  };

  useFocusTrap(panel, open, { onEscape: resetAndClose });
  if (!open) return null;

  return (
    <div className="modal-overlay">
      <div className="add-game" role="dialog" aria-modal="true" aria-label="Add Game" ref={panel}>
        <div className="add-game__header">
          <h3>Add Game</h3>
          <button type="button" className="dialog-close" aria-label="Close" onClick={resetAndClose}>
            ✕
          </button>
        </div>
        <div className="add-game__tabs" role="tablist">
          {(
            [
              ['url', 'From URL'],
              ['pgn', 'PGN / FEN'],
            ] as const
          ).map(([tab, label]) => (
            <button
              key={tab}
              type="button"
              role="tab"
              aria-selected={form.tab === tab}
              className={`add-game__tab${form.tab === tab ? ' add-game__tab--active' : ''}`}
              onClick={() => setForm((f) => ({ ...f, tab }))}
            >
              {label}
            </button>
          ))}
        </div>

        {form.tab === 'url' ? (
          <>
            <p className="add-game__hint">Paste a game link from lichess.org, chess.com or chessgames.com</p>
            <input
              className="text-input"
              placeholder="https://lichess.org/aBcD1234"
              value={form.text.url}
              onChange={(event) => setText('url', event.target.value)}
              onKeyDown={enterSubmits(() => void importUrl())}
            />
            <ErrorLine text={form.error.url} />
            <OwnGameBox checked={form.urlIsSelf} onChange={(urlIsSelf) => setForm((f) => ({ ...f, urlIsSelf }))} />
            <Buttons>
              <button type="button" className="btn-secondary" onClick={resetAndClose}>
                Cancel
              </button>
              <SubmitButton busy={form.busy.url} label="Import" onClick={() => void importUrl()} />
            </Buttons>
          </>
        ) : (
          <>
            <div className="add-game__label-row">
              <label className="add-game__label" htmlFor="add-game-pgn">
                PGN
              </label>
              <button type="button" className="btn-secondary add-game__file" onClick={() => void openFile()}>
                Open PGN file…
              </button>
            </div>
            <textarea
              id="add-game-pgn"
              className="text-input add-game__pgn"
              placeholder={PGN_PLACEHOLDER}
              value={form.text.pgn}
              onChange={(event) => setText('pgn', event.target.value)}
            />
            <ErrorLine text={form.error.pgn} />
            <OwnGameBox checked={form.pgnIsSelf} onChange={(pgnIsSelf) => setForm((f) => ({ ...f, pgnIsSelf }))} />
            {form.pgnIsSelf && sideChoiceNeeded(form.text.pgn, accounts) && (
              <OwnSideChoice pgn={form.text.pgn} side={form.pgnSide} onChange={(pgnSide) => setForm((f) => ({ ...f, pgnSide }))} />
            )}
            <Buttons>
              <SubmitButton
                busy={form.busy.pgn}
                label="Import PGN"
                autoFocus={Boolean(initial?.pgn)}
                onClick={() => void importPosition('pgn')}
              />
            </Buttons>
            <hr className="add-game__rule" />
            <label className="add-game__label" htmlFor="add-game-fen">
              FEN Position
            </label>
            <input
              id="add-game-fen"
              data-autofocus={initial?.fen ? true : undefined}
              className="text-input"
              placeholder={FEN_PLACEHOLDER}
              value={form.text.fen}
              onChange={(event) => setText('fen', event.target.value)}
              onKeyDown={enterSubmits(() => void importPosition('fen'))}
            />
            <ErrorLine text={form.error.fen} />
            <Buttons>
              <SubmitButton busy={form.busy.fen} label="Import FEN" onClick={() => void importPosition('fen')} />
            </Buttons>
          </>
        )}
      </div>
    </div>
  );
}

const ErrorLine = ({ text }: { text: string | null }) => (text ? <p className="add-game__error">{text}</p> : null);

const Buttons = ({ children }: { children: ReactNode }) => <div className="add-game__buttons">{children}</div>;

function SubmitButton({ busy, label, onClick, autoFocus }: { busy: boolean; label: string; onClick(): void; autoFocus?: boolean }) {
  // A text brought in from outside is imported with one more Enter on this button.
  return (
    <button type="button" className="btn-primary" disabled={busy} onClick={onClick} data-autofocus={autoFocus || undefined}>
      {busy ? 'Importing…' : label}
    </button>
  );
}

function OwnGameBox({ checked, onChange }: { checked: boolean; onChange(checked: boolean): void }) {
  return (
    <label className="add-game__own">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      This is my own game
    </label>
  );
}
