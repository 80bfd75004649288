// Builds the page of react_line.js into the folder given, with the interface's own React and
// Vite (ui/node_modules), minified as the interface's build is.
//   usage: node bench/startup/build_react_line.mjs <out-dir>
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const fromUi = createRequire(path.resolve(here, "../../ui/package.json"));
const { build } = await import(pathToFileURL(fromUi.resolve("vite")).href);
const outDir = process.argv[2];
if (!outDir) throw new Error("usage: build_react_line.mjs <out-dir>");

await build({
  root: here,
  configFile: false,
  logLevel: "warn",
  // The page's imports are resolved from the interface's packages.
  resolve: { alias: { react: fromUi.resolve("react"), "react-dom/client": fromUi.resolve("react-dom/client"), "react-dom": fromUi.resolve("react-dom") } },
  build: {
    outDir: path.resolve(outDir),
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      input: path.join(here, "react_line.html"),
      output: { entryFileNames: "assets/[name].js" },
    },
  },
});
