import type { ConversationThread } from '../../api/wire';

const TITLE_LENGTH = 60;

/** How long ago a thread changed, in whole units rounded down ("just now" under a minute). */
export function threadAge(updatedAt: string, now: number = Date.now()): string {
  const seconds = Math.max(0, Math.floor((now - Date.parse(updatedAt)) / 1000));
  if (!Number.isFinite(seconds) || seconds < 60) return 'just now';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

/** The first question of a thread (or of the transcript shown), cut to 60 characters. */
export function threadTitle(thread: { messages?: readonly { role: string; content: string }[] }): string {
  const first = (thread.messages ?? []).find((message) => message.role === 'user');
  if (!first) return 'New conversation';
  const chars = Array.from(first.content);
  return chars.length > TITLE_LENGTH ? `${chars.slice(0, TITLE_LENGTH).join('')}…` : first.content;
}

/** Where the shown thread stands: its place in the list, else the list's size; null before the list is known. */
export function threadCaption(threads: readonly Pick<ConversationThread, 'id'>[], activeId: string | null): string | null {
  if (threads.length === 0) return null;
  const index = threads.findIndex((thread) => thread.id === activeId);
  if (index >= 0) return `Thread ${index + 1} of ${threads.length}`;
  return `${threads.length} ${threads.length === 1 ? 'thread' : 'threads'}`;
}
