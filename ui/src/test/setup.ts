import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, vi } from "vitest";
import { setTransport } from "../shell/transport";

afterEach(() => {
  cleanup();
  setTransport(null);
  vi.useRealTimers();
});
