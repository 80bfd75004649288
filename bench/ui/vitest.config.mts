import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
const here = fileURLToPath(new URL("./", import.meta.url));

// Runs the interface benchmarks under jsdom with the interface's own packages
// (a plain object: this folder has no packages of its own to import from).
export default {
  root: ui,
  resolve: { dedupe: ["react", "react-dom", "zustand", "@testing-library/react", "elkjs", "@dagrejs/dagre", "@xyflow/react"] },
  server: { fs: { allow: [ui, here] } },
  test: {
    dir: here,
    include: ["**/*.bench.{ts,tsx}"],
    environment: "jsdom",
    setupFiles: [`${ui}src/test/setup.ts`],
    // A benchmark takes as long as the machine's load makes it, and its figures are ratios to
    // references of the same run: no time limit.
    testTimeout: 0,
  },
};
