// The web view's clipboard as the interface meets it: a write is taken only
// while a click or key press is being handled; anything later is refused.
// A ClipboardItem may carry a promise, which the clipboard resolves itself.

class FakeClipboardItem {
  constructor(readonly items: Record<string, Blob | string | Promise<Blob | string>>) {}
}

const duringInput = () => window.event !== undefined;

export function installFakeClipboard(initial = "") {
  const clipboard = { text: initial };
  const refused = () => Promise.reject(new DOMException("Not allowed", "NotAllowedError"));
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: {
      writeText: (text: string) => {
        if (!duringInput()) return refused();
        clipboard.text = text;
        return Promise.resolve();
      },
      write: async (items: FakeClipboardItem[]) => {
        if (!duringInput()) return refused();
        // As the web view does: a promise that fails with an Error refuses the write, one that
        // fails with anything else writes that as the text.
        const value = await Promise.resolve(items[0]!.items["text/plain"]).catch((reason: unknown) =>
          reason instanceof Error ? null : String(reason),
        );
        if (value === null || value === undefined) return refused();
        clipboard.text = typeof value === "string" ? value : await value.text();
      },
    },
  });
  Object.defineProperty(window, "ClipboardItem", { configurable: true, value: FakeClipboardItem });
  document.execCommand = () => false;
  return clipboard;
}
