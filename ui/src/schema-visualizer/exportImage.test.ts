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
  it("fits the whole diagram into 1600 by 1000 with the scale kept between 0.5 and 2", () => {
    expect(entireSchemaFrame({ x: 0, y: 0, width: 100, height: 100 })).toMatchObject({
      width: 1600,
      height: 1000,
      transform: expect.stringMatching(/scale\(2\)$/),
    });
    expect(entireSchemaFrame({ x: 0, y: 0, width: 20000, height: 20000 }).transform).toMatch(/scale\(0\.5\)$/);
  });

  it.each([
    ["png", "opaque", "#0a0a0b"],
    ["png", "transparent", undefined],
    ["svg", "transparent", undefined],
    ["jpeg", "transparent", "#0a0a0b"],
  ] as const)("%s %s → %s", (format, background, expected) => {
    expect(backgroundFor(format, background)).toBe(expected);
  });

  it("reads base64 and percent-encoded data URLs", () => {
    expect([...dataUrlBytes("data:image/png;base64,iVBORw==")]).toEqual([0x89, 0x50, 0x4e, 0x47]);
    expect(new TextDecoder().decode(dataUrlBytes("data:image/svg+xml;charset=utf-8,%3Csvg%3E"))).toBe("<svg>");
  });
});
