import { Component, type ReactNode } from 'react';

interface EntryGuardProps {
  /** Shown as plain text when the entry cannot be drawn. */
  fallbackText: string;
  /** A new value gives the entry another try (the streamed text grew, the message changed). */
  resetKey: unknown;
  children: ReactNode;
}

interface EntryGuardState {
  failedFor: unknown;
  failed: boolean;
}

/**
 * Keeps one transcript entry that fails to draw from taking the column with it:
 * the entry falls back to its plain text and the rest of the conversation stays usable.
 */
export class EntryGuard extends Component<EntryGuardProps, EntryGuardState> {
  state: EntryGuardState = { failed: false, failedFor: undefined };

  static getDerivedStateFromError(): Partial<EntryGuardState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: EntryGuardProps, state: EntryGuardState): Partial<EntryGuardState> | null {
    if (!state.failed) return { failedFor: props.resetKey };
    if (state.failedFor !== props.resetKey) return { failed: false, failedFor: props.resetKey };
    return null;
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="answer-card entry-fallback" data-testid="entry-fallback">
        {this.props.fallbackText}
      </div>
    );
  }
}
