import { createContext } from "react";

/**
 * The layer the lines' labels are drawn in, found once for the diagram. The flow's own label
 * portal looks it up in the page for every line on every change of the view: thousands of
 * searches of a large drawing each time.
 */
export const EdgeLabelLayer = createContext<Element | null>(null);
