import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
const here = fileURLToPath(new URL("./", import.meta.url));

// Runs the interface benchmarks under jsdom with the interface's own packages
// (a plain object: this folder has no packages of its own to import from).
export default {
  root: ui,
  resolve: { dedupe: ["react", "react-dom", "zustand", "@testing-library/react"] },
  server: { fs: { allow: [ui, here] } },
  test: {
    dir: here,
    include: ["**/*.bench.{ts,tsx}"],
    environment: "jsdom",
    setupFiles: [`${ui}src/test/setup.ts`],
    testTimeout: 120_000,
  },
};
