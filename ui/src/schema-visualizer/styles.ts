// The diagram's styles travel in its own chunk and are added when it first loads, so the
// page's start-up stylesheet stays as it was.
import flowCss from "@xyflow/react/dist/style.css?inline";
import diagramCss from "./visualizer.css?inline";

let added = false;

export function addDiagramStyles(): void {
  if (added) return;
  added = true;
  const style = document.createElement("style");
  style.dataset.owner = "schema-visualizer";
  style.textContent = `${flowCss}\n${diagramCss}`;
  document.head.appendChild(style);
}
