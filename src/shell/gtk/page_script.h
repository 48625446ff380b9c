// Injected into every page at document start: the page's channel to the host
// (window.__host) and the link-click behaviour.
#pragma once

namespace vcc::shell::gtk {

// Installs window.__host, through which page code talks to the host, and passes suitable link
// clicks to the host. It does nothing when window.__host already exists or the message handler is
// absent. invoke, listen and emit all go through call, where an empty or non-string answer becomes
// null. In the other direction, __deliver hands an event to the handlers that listen stored: it
// walks a copy of the set, so a handler may remove itself meanwhile, and logs a throw so the rest
// still run. The 'ready' message goes last, once the channel and the click listener are in place.
inline constexpr const char* kPageScript = R"JS((() => {
  'use strict';
  if (window.__host || !window.webkit || !window.webkit.messageHandlers.host) return;
  const channel = window.webkit.messageHandlers.host;

  // Every call carries JSON text; answers come back as JSON text or as an
  // error string, which is what a caller's promise rejects with.
  const call = (message) =>
    new Promise((resolve) => resolve(channel.postMessage(JSON.stringify(message)))).then(
      (text) => (typeof text === 'string' && text !== '' ? JSON.parse(text) : null),
      (error) => Promise.reject(typeof error === 'string' ? error : (error && error.message) || String(error)),
    );

  const listeners = new Map();
  const deliver = (event, payload) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  const invoke = (name, args = {}) => call({ kind: 'invoke', name, args });

  const listen = async (event, handler) => {
    if (typeof handler !== 'function') throw 'listen needs a handler function';
    // Registered before the host hears of it, so nothing the host sends in
    // answer to the registration is missed.
    const entry = (record) => handler(record);
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(entry);
    const remove = () => {
      const handlers = listeners.get(event);
      if (!handlers) return;
      handlers.delete(entry);
      if (handlers.size === 0) listeners.delete(event);
    };
    try {
      await call({ kind: 'listen', event });
    } catch (error) {
      remove();
      throw error;
    }
    return async () => remove();
  };

  const emit = async (event, payload) => {
    await call({ kind: 'emit', event, payload: payload === undefined ? null : payload });
  };

  const host = { invoke, listen, emit };
  Object.defineProperty(host, '__deliver', { value: deliver });
  Object.defineProperty(window, '__host', { value: Object.freeze(host), enumerable: true });

  // Links meant for a new window, and Ctrl/Shift clicks, open in the default
  // browser instead of inside the app.
  const opened = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!opened.has(url.protocol)) return;
    event.preventDefault();
    invoke('opener:open_url', { url: url.href }).catch((error) => console.error(error));
  });

  call({ kind: 'ready' }).catch((error) => console.error(error));
})();)JS";

}  // namespace vcc::shell::gtk
