export {
  ThreadSelector,
  minimalPgn,
  orientationFromPgn,
  ownUsernames,
  pgnHeader,
  isOwnName,
  publicShareLink,
  threadAge,
  threadTitle,
} from './sessions';
export {
  parseAnswerTags,
  parseStreamingTags,
  parseArrows,
  repairPartialMarkdown,
  unwrapErrorDetail,
} from './tags';
export type { Enrichment, SequenceEnrichment, FollowupEnrichment, BoardPosEnrichment, SequenceLine, Arrow } from './tags';
export { AnswerMarkdownStyles, BoardPosChip, FollowupMenu, SequenceSkeleton, SequenceViewer } from './enrichments';
export { CoachColumn } from './conversation';
