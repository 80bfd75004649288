import { getViewportForBounds, type Rect } from "@xyflow/react";

export type ImageFormat = "png" | "jpeg" | "svg";
export type ExportScope = "schema" | "viewport";
export type ExportBackground = "opaque" | "transparent";

export const CANVAS_BACKGROUND = "#0a0a0b";
/** The light theme's canvas colour, for an opaque image of a diagram drawn in it. */
export const LIGHT_CANVAS_BACKGROUND = "#fafafa";
export const ENTIRE_SCHEMA_SIZE = { width: 1600, height: 1000 };
export const FALLBACK_VIEWPORT_SIZE = { width: 1024, height: 768 };
export const PIXEL_RATIO = 2;
/** The scale an entire-schema image keeps at least while its sides stay within the largest one. */
export const MIN_EXPORT_SCALE = 0.5;
export const MAX_EXPORT_SCALE = 2;
/** The largest side of an image, in its own pixels (twice the frame's). */
export const MAX_IMAGE_SIDE = 16_384;
const PADDING = 0.05;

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

/** A JPEG has no transparency, so it always gets the canvas colour of the theme shown. */
export function backgroundFor(
  format: ImageFormat,
  background: ExportBackground,
  colorScheme: "light" | "dark" = "dark",
): string | undefined {
  if (format !== "jpeg" && background === "transparent") return undefined;
  return colorScheme === "light" ? LIGHT_CANVAS_BACKGROUND : CANVAS_BACKGROUND;
}

export interface RenderFrame {
  width: number;
  height: number;
  /** The transform of the diagram inside the frame; none renders it as it is shown. */
  transform?: string;
}

// The frame side that holds `extent` at `scale` with the padding around it (and a pixel to spare
// for the rounding of the padding).
const sideFor = (extent: number, scale: number) => Math.ceil(extent * scale * (1 + PADDING)) + 2;

/**
 * The whole diagram moved and scaled into a frame with 5 % around it: 1600 by
 * 1000 while the diagram fits there at a scale of 0.5 or more (2 at most),
 * else as much larger as a scale of 0.5 needs. A side stops growing where the
 * image would pass 16,384 pixels; only then does the scale go below 0.5.
 */
export function entireSchemaFrame(bounds: Rect): RenderFrame {
  const largest = Math.floor(MAX_IMAGE_SIDE / PIXEL_RATIO);
  const grow = (base: number, extent: number) => Math.min(largest, Math.max(base, sideFor(extent, MIN_EXPORT_SCALE)));
  const width = grow(ENTIRE_SCHEMA_SIZE.width, bounds.width);
  const height = grow(ENTIRE_SCHEMA_SIZE.height, bounds.height);
  const fits = Math.min(width / sideFor(bounds.width, 1), height / sideFor(bounds.height, 1));
  const { x, y, zoom } = getViewportForBounds(
    bounds,
    width,
    height,
    Math.min(MIN_EXPORT_SCALE, fits),
    MAX_EXPORT_SCALE,
    PADDING,
  );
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
