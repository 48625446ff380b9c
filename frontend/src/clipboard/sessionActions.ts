// What the workspace copies and saves: the position's FEN, the session's PGN, a PGN file.
import { invoke } from '../bridge';
import { useAppStore } from '../store';
import { sessionPgn, suggestedFileName } from './sessionPgn';

function currentBoard() {
  useAppStore.getState().settleMoveTree();
  const board = useAppStore.getState().boardState;
  if (!board) throw new Error('No position to copy');
  return board;
}

export const currentFen = (): string => currentBoard().fen;

export const currentSessionPgn = (): string => sessionPgn(currentBoard(), useAppStore.getState().messages);

/** Puts `text` on the system clipboard; rejects when the web view refuses. */
export async function copyText(text: string): Promise<void> {
  if (!navigator.clipboard?.writeText) throw new Error('The clipboard cannot be reached');
  await navigator.clipboard.writeText(text);
}

/** Saves the session's PGN through the system's save dialog: the saved path, or null when cancelled. */
export async function exportSessionPgn(): Promise<string | null> {
  const board = currentBoard();
  return invoke<string | null>('save_pgn_file', {
    text: sessionPgn(board, useAppStore.getState().messages),
    suggestedName: suggestedFileName(board),
  });
}
