import { describe, expect, it } from "vitest";
import { HOME_VIEW_FACES, loadFirstFaces, type FaceLoader } from "./firstFaces";

// A face set whose loads the case settles itself, in any order.
function pendingFaces() {
  const asked: string[] = [];
  const settle = new Map<string, { resolve: () => void; reject: (reason: unknown) => void }>();
  const fonts: FaceLoader = {
    load: (font) =>
      new Promise((resolve, reject) => {
        asked.push(font);
        settle.set(font, { resolve: () => resolve([]), reject });
      }),
  };
  return { fonts, asked, settle };
}

async function settled(promise: Promise<void>): Promise<boolean> {
  let done = false;
  void promise.then(() => (done = true));
  for (let i = 0; i < 5; i++) await Promise.resolve();
  return done;
}

describe("loadFirstFaces", () => {
  it("asks for every face of the home view at once and settles only once all have", async () => {
    const { fonts, asked, settle } = pendingFaces();
    const loading = loadFirstFaces(fonts);
    expect(asked).toEqual(HOME_VIEW_FACES);
    for (const face of HOME_VIEW_FACES.slice(0, -1)) settle.get(face)!.resolve();
    expect(await settled(loading)).toBe(false);
    settle.get(HOME_VIEW_FACES.at(-1)!)!.resolve();
    expect(await settled(loading)).toBe(true);
  });

  it.each([
    ["one face fails", (face: string) => face.includes("Space")],
    ["every face fails", () => true],
  ])("settles without rejecting when %s", async (_, fails) => {
    const { fonts, settle } = pendingFaces();
    const loading = loadFirstFaces(fonts);
    for (const [face, { resolve, reject }] of settle) {
      if (fails(face)) reject(new DOMException("bad file", "NetworkError"));
      else resolve();
    }
    await expect(loading).resolves.toBeUndefined();
  });

  it("settles at once where the page has no face set", async () => {
    await expect(loadFirstFaces(undefined)).resolves.toBeUndefined();
  });
});
