import { Component, type ReactNode } from 'react';

interface State {
  failed: boolean;
}

/** Keeps a board that fails to draw from taking the rest of the page with it. */
export class BoardErrorGuard extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  render() {
    if (this.state.failed) return <div className="board-failed">Board could not be displayed.</div>;
    return this.props.children;
  }
}
