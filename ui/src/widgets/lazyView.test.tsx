import { act, render, screen } from "@testing-library/react";
import { Suspense, useState } from "react";
import { describe, expect, it } from "vitest";
import { lazyView } from "./lazyView";

// A view that counts its mounts, fetched through a promise the test settles.
function deferredView() {
  let mounts = 0;
  let release: () => void = () => {};
  function Counter({ label }: { label: string }) {
    useState(() => ++mounts);
    return <p>{label}</p>;
  }
  const arrived = new Promise<typeof Counter>((resolve) => (release = () => resolve(Counter)));
  return { lazy: lazyView(() => arrived), release: () => act(async () => release()), mounts: () => mounts };
}

describe("lazyView", () => {
  it("suspends until the code arrives, then draws once without remounting on later renders", async () => {
    const view = deferredView();
    const { rerender } = render(<Suspense fallback={<p>waiting</p>}><view.lazy.View label="one" /></Suspense>);
    expect(screen.getByText("waiting")).toBeInTheDocument();
    await view.release();
    expect(screen.getByText("one")).toBeInTheDocument();
    rerender(<Suspense fallback={<p>waiting</p>}><view.lazy.View label="two" /></Suspense>);
    expect(screen.getByText("two")).toBeInTheDocument();
    expect(view.mounts()).toBe(1);
  });

  it("draws a new instance at once once the code has been preloaded", async () => {
    const view = deferredView();
    const preloaded = view.lazy.preload();
    await view.release();
    await preloaded;
    render(<Suspense fallback={<p>waiting</p>}><view.lazy.View label="ready" /></Suspense>);
    expect(screen.getByText("ready")).toBeInTheDocument();
    expect(screen.queryByText("waiting")).toBeNull();
  });

  it("fetches again on the next use after a failed fetch", async () => {
    let attempts = 0;
    const view = lazyView<object>(() => (++attempts === 1 ? Promise.reject(new Error("offline")) : Promise.resolve(() => <p>back</p>)));
    await expect(view.preload()).rejects.toThrow("offline");
    await view.preload();
    expect(attempts).toBe(2);
  });
});
