import { create } from 'zustand';
import { connectSession } from '../api/session';
import { syncActions } from '../accounts/syncSlice';
import { boardMoveActions } from '../board/boardSlice';
import { analysisActions } from '../analysis/analysisSlice';
import { conversationActions } from '../coaching/conversation/conversationSlice';
import { sessionActions } from '../coaching/sessions/sessionsSlice';
import { gamesActions } from '../games/gamesSlice';
import { updateActions } from '../update/updateSlice';
import { accountActions } from './account';
import { boardActions } from './board';
import { initialFields } from './initialState';
import { readPersisted, writePersisted } from './persist';
import type { AppState } from './types';

/** Builds the application store, restoring the persisted subset from `storage` first. */
export function createAppStore(storage: Storage = window.localStorage) {
  const store = create<AppState>()((set, get, api) => ({
    ...initialFields(),
    ...readPersisted(storage),
    ...accountActions(set, get),
    ...boardActions(set, get, api.subscribe),
    ...boardMoveActions(set, get),
    ...gamesActions(set, get),
    ...sessionActions(set, get),
    ...conversationActions(set, get),
    ...syncActions(get),
    ...analysisActions(set, get),
    ...updateActions(set, get),
    populateInputWithQuestion: (text, fen) => set({ pendingInputText: text, pendingInputFen: fen || null }),
    clearPendingInputText: () => set({ pendingInputText: null, pendingInputFen: null }),
  }));
  store.subscribe((state) => writePersisted(storage, state));
  return store;
}

// Created when the script loads, so the stored token and theme are in place before the first drawing.
export const useAppStore = createAppStore();

// The API client reads the token from, and reports a refused token to, this store.
connectSession({
  token: () => useAppStore.getState().token,
  onUnauthorised: () => useAppStore.getState().logout(),
});

export { normaliseBoardState } from './board';
export { initialFields } from './initialState';
export { PERSIST_KEY } from './persist';
export * from './localKeys';
export type * from './types';
