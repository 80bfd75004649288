// The event entry point must exist before anything else can be emitted to.
import "./shell/events";
import "./styles/base.css";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { App, startLoadsBeforeRender } from "./frame/App";
import { loadFirstFaces } from "./frame/firstFaces";
import { preloadViews } from "./frame/views";

// How long the first render waits for the saved connections and the settings: with them it
// draws the home view whole in one pass, instead of drawing it empty and again once they come.
const FIRST_DATA_WAIT_MS = 300;

const container = document.getElementById("root");
if (!container) throw new Error('The host page has no element with id "root"');
const waited = new Promise<void>((resolve) => setTimeout(resolve, FIRST_DATA_WAIT_MS));
// The faces are asked for before the first render, so that they are made while the page waits
// for the backend's first replies rather than inside the first layout.
void loadFirstFaces(document.fonts);
void Promise.race([startLoadsBeforeRender(), waited]).then(() => {
  // Drawn in one uninterrupted pass: nothing else competes with the first frame, and a
  // render split into slices only comes later.
  const root = createRoot(container);
  flushSync(() => root.render(<App />));
});

// The other views' code is fetched on the first key or pointer press, in the time before a
// click or a typed URL opens one of them, so that it draws at once.
function preloadOnFirstInput() {
  for (const type of ["keydown", "pointerdown"]) window.removeEventListener(type, preloadOnFirstInput, true);
  void preloadViews().catch(() => {});
}
for (const type of ["keydown", "pointerdown"]) window.addEventListener(type, preloadOnFirstInput, true);
