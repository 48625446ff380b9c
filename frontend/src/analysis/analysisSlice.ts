import { fenKey } from '../chess';
import type { AnalysisActions, StoreGet, StoreSet } from '../store/types';

const NO_POSITION_RESULTS = { stockfishResult: null, positionFeatures: null, gameSummary: null, readiness: 'pending' } as const;

/** Positions kept at most; the oldest kept goes first (a long session stays small). */
export const POSITION_RESULT_CACHE_LIMIT = 2000;

export function analysisActions(set: StoreSet, get: StoreGet): AnalysisActions {
  return {
    setReadiness: (readiness) => set({ readiness }),
    setStockfishResult: (stockfishResult) => set({ stockfishResult }),
    setPositionFeatures: (positionFeatures) => set({ positionFeatures }),
    setGameSummary: (gameSummary) => set({ gameSummary }),
    setGameAnalysisReadiness: (gameAnalysisReadiness) => set({ gameAnalysisReadiness }),
    setGameAnalysisResult: (gameAnalysisResult) => set({ gameAnalysisResult }),
    clearPositionResults: () => set(NO_POSITION_RESULTS),
    clearAnalysisResults: () => set({ ...NO_POSITION_RESULTS, gameAnalysisReadiness: 'idle', gameAnalysisResult: null }),
    rememberPositionResults(fen, results) {
      const key = fenKey(fen);
      const cache = get().positionResultCache;
      const previous = cache[key];
      const entry = {
        stockfish: results.stockfish ?? previous?.stockfish ?? null,
        features: results.features ?? previous?.features ?? null,
      };
      // Re-inserted last, so the key order is the order of use.
      const { [key]: _dropped, ...rest } = cache;
      const keys = Object.keys(rest);
      const kept = keys.length >= POSITION_RESULT_CACHE_LIMIT
        ? Object.fromEntries(keys.slice(keys.length - POSITION_RESULT_CACHE_LIMIT + 1).map((k) => [k, rest[k]]))
        : rest;
      set({ positionResultCache: { ...kept, [key]: entry } });
    },
    clearAnalysisCaches: () => set({ fenReadinessCache: {}, positionResultCache: {} }),
  };
}
