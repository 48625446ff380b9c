import type { AnalysisActions, StoreSet } from '../store/types';

const NO_POSITION_RESULTS = { stockfishResult: null, positionFeatures: null, gameSummary: null, readiness: 'pending' } as const;

export function analysisActions(set: StoreSet): AnalysisActions {
  return {
    setReadiness: (readiness) => set({ readiness }),
    setStockfishResult: (stockfishResult) => set({ stockfishResult }),
    setPositionFeatures: (positionFeatures) => set({ positionFeatures }),
    setGameSummary: (gameSummary) => set({ gameSummary }),
    setGameAnalysisReadiness: (gameAnalysisReadiness) => set({ gameAnalysisReadiness }),
    setGameAnalysisResult: (gameAnalysisResult) => set({ gameAnalysisResult }),
    clearPositionResults: () => set(NO_POSITION_RESULTS),
    clearAnalysisResults: () => set({ ...NO_POSITION_RESULTS, gameAnalysisReadiness: 'idle', gameAnalysisResult: null }),
  };
}
