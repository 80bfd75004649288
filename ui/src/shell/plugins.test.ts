import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { messageDialog, openDialog, saveDialog } from "./dialog";
import { mkdir, readDir, writeTextFile } from "./fs";
import { setWindowTheme, startWindowDragging } from "./window";

// The shell's side reads these exact names and keys.
describe("shell plug-in wrappers", () => {
  it.each([
    [
      () => messageDialog("Delete it?", { title: "Delete", kind: "warning", cancelLabel: "No" }),
      "plugin:dialog|message",
      { message: "Delete it?", title: "Delete", kind: "warning", cancelLabel: "No" },
    ],
    [
      () => openDialog({ filters: [{ name: "JSON", extensions: ["json"] }], multiple: true }),
      "plugin:dialog|open",
      { filters: [{ name: "JSON", extensions: ["json"] }], multiple: true },
    ],
    [() => saveDialog(), "plugin:dialog|save", {}],
    [() => mkdir("/d", { recursive: true }), "plugin:fs|mkdir", { path: "/d", recursive: true }],
    [() => readDir("/d"), "plugin:fs|read_dir", { path: "/d" }],
    [() => writeTextFile("/f", "x"), "plugin:fs|write_text_file", { path: "/f", contents: "x" }],
    [() => setWindowTheme(null), "plugin:window|set_theme", { theme: null }],
    [() => startWindowDragging(), "plugin:window|start_dragging", {}],
  ])("call %# sends %s", async (call, cmd, args) => {
    const sent = installFakeBridge({ [cmd]: () => null });
    await call();
    expect(sent).toEqual([{ cmd, args }]);
  });

  it("returns the dialog's answer as sent by the shell", async () => {
    installFakeBridge({
      "plugin:dialog|message": () => false,
      "plugin:dialog|open": () => ["/a.json", "/b.json"],
    });
    await expect(messageDialog("Sure?", { cancelLabel: "Cancel" })).resolves.toBe(false);
    await expect(openDialog({ multiple: true })).resolves.toEqual(["/a.json", "/b.json"]);
  });
});
