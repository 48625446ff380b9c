export { CoachWorkspace } from './CoachWorkspace';
export { layoutMode } from './layout';
export type { LayoutMode } from './layout';
export { perspectiveFromPgn } from './headerLabels';
