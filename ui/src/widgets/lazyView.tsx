import { lazy, useState, type ComponentType } from "react";

/** A view whose code is fetched on first use, kept out of the first script. */
export interface LazyView<P> {
  View: ComponentType<P>;
  /** Fetches the code ahead of use; resolves once it is ready. */
  preload(): Promise<void>;
}

/** Wraps a view's dynamic import. Until its code has arrived the view suspends (render it
 * inside a Suspense boundary); once it has, a new instance draws at once, without a frame of
 * fallback. Each instance keeps the component it started with, so that the arrival of the code
 * never remounts a view that is already showing. */
export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>): LazyView<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<ComponentType<P>> | null = null;
  const fetchCode = (): Promise<ComponentType<P>> =>
    (pending ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A failed fetch is tried again on the next use.
        pending = null;
        throw error;
      },
    ));
  const Suspending = lazy(() => fetchCode().then((component) => ({ default: component })));

  function View(props: P) {
    const [Component] = useState<ComponentType<P>>(() => loaded ?? Suspending);
    return <Component {...props} />;
  }
  return { View, preload: () => fetchCode().then(() => undefined) };
}
