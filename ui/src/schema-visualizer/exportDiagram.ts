import type { ReactFlowInstance } from "@xyflow/react";
import type { ColorScheme } from "../frame/useColorScheme";
import { errorText } from "../shell/errorText";
import { workspaceStore } from "../stores/workspaceStore";
import { toastStore } from "../stores/toastStore";
import {
  backgroundFor,
  entireSchemaFrame,
  exportFileName,
  renderImage,
  viewportFrame,
  type ExportBackground,
  type ExportScope,
  type ImageFormat,
} from "./exportImage";
import { saveImageFile } from "./saveImage";

export interface ExportRequest {
  flow: Pick<ReactFlowInstance, "getNodes" | "getNodesBounds">;
  canvas: HTMLElement | null;
  format: ImageFormat;
  scope: ExportScope;
  background: ExportBackground;
  /** The theme the diagram is drawn in; an opaque image gets its canvas colour. */
  colorScheme?: ColorScheme;
}

/** Renders, offers the save dialog and writes; the failure text, or null when done or cancelled. */
export async function exportDiagram({
  flow,
  canvas,
  format,
  scope,
  background,
  colorScheme = "dark",
}: ExportRequest): Promise<string | null> {
  try {
    const nodes = flow.getNodes();
    if (scope === "schema" && nodes.length === 0) throw new Error("Nothing to export");
    const target =
      scope === "schema"
        ? canvas?.querySelector<HTMLElement>(".react-flow__viewport")
        : canvas?.querySelector<HTMLElement>(".react-flow");
    if (!target) throw new Error("Nothing to export");
    const frame = scope === "schema" ? entireSchemaFrame(flow.getNodesBounds(nodes)) : viewportFrame(target);
    const bytes = await renderImage(target, format, frame, backgroundFor(format, background, colorScheme));
    const { currentDatabase, currentSchema } = workspaceStore.getState();
    const name = exportFileName(currentDatabase, currentSchema, format);
    const path = await saveImageFile(name, bytes, format.toUpperCase());
    if (path !== null) toastStore.getState().notify(`Schema exported to ${path}`, "success");
    return null;
  } catch (reason) {
    return errorText(reason);
  }
}
