// The event entry point must exist before anything else can be emitted to.
import "./shell/events";
import "./styles/base.css";
import { createRoot } from "react-dom/client";
import { App } from "./frame/App";

const container = document.getElementById("root");
if (!container) throw new Error('The host page has no element with id "root"');
createRoot(container).render(<App />);
