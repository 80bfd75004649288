import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The shell serves the build from its own scheme at "/index.html" and
// "/assets/…", so every URL is absolute and file names carry no hash: the
// same sources always give the same files.
export default defineConfig({
  base: "/",
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // Fonts stay separate files; nothing is inlined as data URLs.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    sourcemap: false,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/[name].js",
        chunkFileNames: "assets/[name].js",
        assetFileNames: "assets/[name][extname]",
      },
    },
  },
  // Workers (the diagram's layout) are emitted beside the chunks under the same fixed names.
  worker: {
    format: "es",
    rolldownOptions: {
      output: { entryFileNames: "assets/[name].js", chunkFileNames: "assets/[name].js" },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    reporters: ["default", "./test/countsReporter.ts"],
    // Whole views drawn in jsdom take seconds when the machine is busy; the limit is there to
    // catch a hang, not to time anything.
    testTimeout: 20_000,
  },
});
