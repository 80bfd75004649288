import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach, vi } from "vitest";
import { setTransport } from "../shell/transport";

// waitFor and the findBy queries wait for a condition; a busy machine can take seconds to
// draw a view in jsdom, and the library's own bound of one second failed tests that were right.
configure({ asyncUtilTimeout: 15_000 });

afterEach(() => {
  cleanup();
  setTransport(null);
  vi.useRealTimers();
});
