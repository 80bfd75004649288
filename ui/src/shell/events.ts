/** Receives the payload of one backend event. */
export type EventHandler<T = unknown> = (payload: T) => void;

declare global {
  interface Window {
    __maroventEvent?: (event: string, payload: unknown) => void;
  }
}

const listeners = new Map<string, Set<EventHandler>>();

/** Hands one backend event to every listener of its name. */
export function deliverEvent(event: string, payload: unknown): void {
  const handlers = listeners.get(event);
  if (!handlers) return;
  // A snapshot, so a handler that unlistens does not disturb this delivery.
  for (const handler of [...handlers]) {
    try {
      handler(payload);
    } catch (error) {
      // One broken listener must not starve the others of the event.
      console.error(`listener of "${event}" failed`, error);
    }
  }
}

/** Subscribes to a backend event; resolves with the function that ends it. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<() => void> {
  // A wrapper per call, so the same function listened twice is two listeners.
  const entry: EventHandler = (payload) => handler(payload as T);
  let handlers = listeners.get(event);
  if (!handlers) {
    handlers = new Set();
    listeners.set(event, handlers);
  }
  handlers.add(entry);
  const unlisten = () => {
    const current = listeners.get(event);
    if (!current) return;
    current.delete(entry);
    if (current.size === 0) listeners.delete(event);
  };
  return Promise.resolve(unlisten);
}

// The shell evaluates window.__maroventEvent(name, payload) for each event;
// it has to exist from the moment this module loads.
if (typeof window !== "undefined") {
  window.__maroventEvent = deliverEvent;
}
