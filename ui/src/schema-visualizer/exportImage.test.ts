import { describe, expect, it } from "vitest";
import { backgroundFor, dataUrlBytes, entireSchemaFrame, exportFileName } from "./exportImage";

describe("exportFileName", () => {
  const at = new Date(2026, 11, 15, 9, 5, 7);

  it.each([
    ["shop", "public", "png", /^shop-.+\.png$/],
    [null, "sales", "jpeg", /^sales-.+\.jpg$/],
    [null, null, "svg", /^schema-.+\.svg$/],
    ["", "", "svg", /^schema-.+\.svg$/],
  ] as const)("database %j, schema %j, %s", (database, schema, format, shape) => {
    expect(exportFileName(database, schema, format, at)).toMatch(shape);
  });

  it("turns the characters a file name cannot hold and runs of blanks into hyphens", () => {
    const name = exportFileName("shop", null, "png", at);
    expect(name.slice("shop-".length, -".png".length)).toBe(
      at.toLocaleString().replace(/[\\/:*?"<>|]/g, "-").replace(/\s+/g, "-"),
    );
    expect(name).not.toMatch(/[\\/:*?"<>|\s]/);
  });
});

describe("export frame and background", () => {
  const scaleOf = (transform: string | undefined) => Number(/scale\(([\d.]+)\)/.exec(transform ?? "")![1]);
  const translateOf = (transform: string | undefined) =>
    /translate\((-?[\d.]+)px, (-?[\d.]+)px\)/.exec(transform ?? "")!.slice(1).map(Number) as [number, number];

  // [bounds width, height, frame width, height, scale (null: between 0.5 and 2)]
  it.each<[number, number, number, number, number | null]>([
    [100, 100, 1600, 1000, 2],
    [2000, 1500, 1600, 1000, null],
    // Longer than the largest image at 0.5: the side stops there and the scale goes below.
    [30000, 300, 8192, 1000, 0.26],
    [6000, 4000, 3152, 2102, 0.5],
    [20000, 20000, 8192, 8192, null],
  ])("a diagram of %i by %i goes into a frame of %i by %i", (bw, bh, width, height, scale) => {
    const bounds = { x: -50, y: 30, width: bw, height: bh };
    const frame = entireSchemaFrame(bounds);
    expect([frame.width, frame.height]).toEqual([width, height]);
    const zoom = scaleOf(frame.transform);
    if (scale !== null) expect(zoom).toBeCloseTo(scale, 2);
    if (bw * 0.5 * 1.05 <= 8192 && bh * 0.5 * 1.05 <= 8192) expect(zoom).toBeGreaterThanOrEqual(0.5);
    // Every node lies inside the frame.
    const [x, y] = translateOf(frame.transform);
    expect(x + bounds.x * zoom).toBeGreaterThanOrEqual(0);
    expect(y + bounds.y * zoom).toBeGreaterThanOrEqual(0);
    expect(x + (bounds.x + bw) * zoom).toBeLessThanOrEqual(frame.width);
    expect(y + (bounds.y + bh) * zoom).toBeLessThanOrEqual(frame.height);
  });

  it.each([
    ["png", "opaque", "dark", "#0a0a0b"],
    ["png", "transparent", "dark", undefined],
    ["svg", "transparent", "light", undefined],
    ["jpeg", "transparent", "dark", "#0a0a0b"],
    ["png", "opaque", "light", "#fafafa"],
    ["jpeg", "transparent", "light", "#fafafa"],
  ] as const)("%s %s in the %s theme → %s", (format, background, scheme, expected) => {
    expect(backgroundFor(format, background, scheme)).toBe(expected);
  });

  it("reads base64 and percent-encoded data URLs", () => {
    expect([...dataUrlBytes("data:image/png;base64,iVBORw==")]).toEqual([0x89, 0x50, 0x4e, 0x47]);
    expect(new TextDecoder().decode(dataUrlBytes("data:image/svg+xml;charset=utf-8,%3Csvg%3E"))).toBe("<svg>");
  });
});
