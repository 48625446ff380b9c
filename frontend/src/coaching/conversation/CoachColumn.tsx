import { ThreadSelector } from '../sessions';
import { ChatInput } from './ChatInput';
import { MessageList } from './MessageList';
import './conversation.css';

export interface CoachColumnProps {
  /** The question box's position preview was clicked. */
  onPositionPreviewClick?: () => void;
}

/** The conversation with the coach: thread bar, transcript and question box. */
export function CoachColumn({ onPositionPreviewClick }: CoachColumnProps) {
  return (
    <div className="coach-column">
      <ThreadSelector />
      <MessageList />
      <ChatInput onPositionPreviewClick={onPositionPreviewClick} />
    </div>
  );
}
