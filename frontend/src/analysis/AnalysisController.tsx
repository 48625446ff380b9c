import { useEffect } from 'react';
import { useAppStore } from '../store';
import { createAnalysisController } from './controller';

/** Runs the analysis of the board and the session's game for as long as it is mounted. */
export function AnalysisController(): null {
  useEffect(() => {
    const controller = createAnalysisController(useAppStore);
    return () => controller.dispose();
  }, []);
  return null;
}
