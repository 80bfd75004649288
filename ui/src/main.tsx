// The event entry point must exist before anything else can be emitted to.
import "./shell/events";
import "./styles/base.css";
import { createRoot } from "react-dom/client";
import { App, startLoadsBeforeRender } from "./frame/App";

// How long the first render waits for the saved connections and the settings: with them it
// draws the home view whole in one pass, instead of drawing it empty and again once they come.
const FIRST_DATA_WAIT_MS = 300;

const container = document.getElementById("root");
if (!container) throw new Error('The host page has no element with id "root"');
const waited = new Promise<void>((resolve) => setTimeout(resolve, FIRST_DATA_WAIT_MS));
void Promise.race([startLoadsBeforeRender(), waited]).then(() => {
  createRoot(container).render(<App />);
});
