// The game library: page, cards, the Add Game dialog and the values cards show.
export { GamesPage } from './GamesPage';
export { GameCard } from './GameCard';
export type { GameCardProps } from './GameCard';
export { BoardThumbnail } from './BoardThumbnail';
export type { BoardThumbnailProps } from './BoardThumbnail';
export { AddGameDialog } from './AddGameDialog';
export type { AddGameDialogProps } from './AddGameDialog';
export {
  playerOutcome,
  displayPlayerNames,
  isUnlinked,
  classifyTimeControl,
  sourceBadge,
  gameBrowserUrl,
  formatRelativeTime,
  displayOrder,
} from './gameValues';
export type { Outcome, TimeControlClass } from './gameValues';
export { loadThumbnailFen } from './thumbnailPositions';
