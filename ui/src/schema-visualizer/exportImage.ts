import { getViewportForBounds, type Rect } from "@xyflow/react";

export type ImageFormat = "png" | "jpeg" | "svg";
export type ExportScope = "schema" | "viewport";
export type ExportBackground = "opaque" | "transparent";

export const CANVAS_BACKGROUND = "#0a0a0b";
export const ENTIRE_SCHEMA_SIZE = { width: 1600, height: 1000 };
export const FALLBACK_VIEWPORT_SIZE = { width: 1024, height: 768 };
export const PIXEL_RATIO = 2;

export const EXTENSIONS: Record<ImageFormat, string> = { png: "png", jpeg: "jpg", svg: "svg" };

/** The name offered in the save dialog: database, else schema, else "schema", then the local time. */
export function exportFileName(
  database: string | null,
  schema: string | null,
  format: ImageFormat,
  now: Date = new Date(),
): string {
  const base = database || schema || "schema";
  const stamp = now
    .toLocaleString()
    .replace(/[\\/:*?"<>|]/g, "-")
    .replace(/\s+/g, "-");
  return `${base}-${stamp}.${EXTENSIONS[format]}`;
}

/** A JPEG has no transparency, so it always gets the canvas colour. */
export function backgroundFor(format: ImageFormat, background: ExportBackground): string | undefined {
  return format === "jpeg" || background === "opaque" ? CANVAS_BACKGROUND : undefined;
}

export interface RenderFrame {
  width: number;
  height: number;
  /** The transform of the diagram inside the frame; none renders it as it is shown. */
  transform?: string;
}

/** The whole diagram moved and scaled into a 1600 by 1000 frame with 5 % around it. */
export function entireSchemaFrame(bounds: Rect): RenderFrame {
  const { width, height } = ENTIRE_SCHEMA_SIZE;
  const { x, y, zoom } = getViewportForBounds(bounds, width, height, 0.5, 2, 0.05);
  return { width, height, transform: `translate(${x}px, ${y}px) scale(${zoom})` };
}

export function viewportFrame(element: HTMLElement | null): RenderFrame {
  const width = element?.clientWidth ?? 0;
  const height = element?.clientHeight ?? 0;
  return width > 0 && height > 0 ? { width, height } : { ...FALLBACK_VIEWPORT_SIZE };
}

/** The bytes of a data URL as html-to-image hands them back. */
export function dataUrlBytes(dataUrl: string): Uint8Array {
  const comma = dataUrl.indexOf(",");
  const head = dataUrl.slice(0, comma);
  const body = dataUrl.slice(comma + 1);
  if (head.endsWith(";base64")) {
    const binary = atob(body);
    return Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
  }
  return new TextEncoder().encode(decodeURIComponent(body));
}

/** Renders the element at twice the pixel density; the drawing library loads on first use. */
export async function renderImage(
  element: HTMLElement,
  format: ImageFormat,
  frame: RenderFrame,
  backgroundColor: string | undefined,
): Promise<Uint8Array> {
  const { toJpeg, toPng, toSvg } = await import("html-to-image");
  const options = {
    width: frame.width,
    height: frame.height,
    pixelRatio: PIXEL_RATIO,
    backgroundColor,
    style: frame.transform
      ? { width: `${frame.width}px`, height: `${frame.height}px`, transform: frame.transform }
      : undefined,
  };
  const url =
    format === "png"
      ? await toPng(element, options)
      : format === "jpeg"
        ? await toJpeg(element, { ...options, quality: 0.95 })
        : await toSvg(element, options);
  return dataUrlBytes(url);
}
