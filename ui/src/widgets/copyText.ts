// Apart from the row copies in clipboard.ts, so that a view copying one line of text (the home
// view's connection URL) does not carry the export formats into its script.

/**
 * Puts text on the clipboard; false when no route worked. The web view takes
 * clipboard writes only while the user's click or key press is being handled,
 * so a text still to be fetched is handed over as a promise right away and
 * resolved by the clipboard itself.
 */
export async function copyText(text: string | Promise<string>): Promise<boolean> {
  if (typeof text !== "string") {
    if (navigator.clipboard?.write && typeof ClipboardItem === "function") {
      try {
        // The web view writes a rejection that is not an Error as if it were the text (a failed
        // command rejects with its message): the clipboard is handed an Error instead, which
        // makes it refuse the write and keep what it held. The caller gets the reason below.
        const blob = text.then(
          (resolved) => new Blob([resolved], { type: "text/plain" }),
          () => Promise.reject(new Error("no text to copy")),
        );
        await navigator.clipboard.write([new ClipboardItem({ "text/plain": blob })]);
        return true;
      } catch {
        // Refused: try the plain routes with the resolved text.
      }
    }
    text = await text;
  }
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // The asynchronous clipboard may be refused outside secure pages.
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.select();
  try {
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area.remove();
  }
}
