// Pieces follow the pointer's own events rather than the web view's native drag and drop,
// which starts only from a physical mouse: a drag by automation or a pen moves them too.
// The widget keeps one drag manager per context, made by the first board drawn there, and the
// page can hold only one such backend: every board of ours shares this context, so other
// boards of the page cannot choose for them and no second backend is ever set up.
export const DRAG_OPTIONS = { enableMouseEvents: true };
export const DRAG_CONTEXT = { window: typeof window === 'undefined' ? undefined : window };
