export { CoachColumn } from './CoachColumn';
export type { CoachColumnProps } from './CoachColumn';
export { ChatInput } from './ChatInput';
export { MessageList } from './MessageList';
export { MessageBubble } from './MessageBubble';
export { FeedbackButtons } from './FeedbackButtons';
export { conversationActions } from './conversationSlice';
export { ANSWER_TIMEOUT_MS, ANSWER_TIMEOUT_TEXT, retryAnswer, sendQuestion } from './answerStream';
