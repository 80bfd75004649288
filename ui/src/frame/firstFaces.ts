/**
 * The faces the home view draws with, as `document.fonts.load` takes them: the interface's
 * face at its three weights and the monospaced one. The host page preloads the same files.
 */
export const HOME_VIEW_FACES = ["400 1rem Outfit", "500 1rem Outfit", "600 1rem Outfit", "400 1rem 'Space Mono'"];

/** What of the page's `document.fonts` the first render uses. */
export interface FaceLoader {
  load(font: string): Promise<unknown>;
}

/**
 * Asks for the faces at once. A face is made from its file on the page's thread when it is
 * first asked for; left to the first layout to ask, it is made there, after the first render,
 * and the frame is then laid out again in it, instead of while the page waits for the
 * backend's first replies. Settles once every face has loaded or failed; never rejects (a face
 * that fails falls back as before).
 */
export function loadFirstFaces(fonts: FaceLoader | undefined, faces: readonly string[] = HOME_VIEW_FACES): Promise<void> {
  if (!fonts) return Promise.resolve();
  return Promise.all(faces.map((face) => fonts.load(face).catch(() => undefined))).then(() => undefined);
}
