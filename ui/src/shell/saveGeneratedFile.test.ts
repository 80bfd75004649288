import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { toBase64 } from "./fs";
import { saveGeneratedFile } from "./saveGeneratedFile";

describe("saveGeneratedFile", () => {
  it("offers the name with one filter for its extension, then writes the bytes as base64", async () => {
    const sent = installFakeBridge({ "plugin:dialog|save": () => "/home/u/users.xlsx", "plugin:fs|write_file": () => null });
    await expect(saveGeneratedFile("users.xlsx", new Uint8Array([80, 75, 0, 255]))).resolves.toBe(true);
    expect(sent).toEqual([
      { cmd: "plugin:dialog|save", args: { defaultPath: "users.xlsx", filters: [{ name: "XLSX", extensions: ["xlsx"] }] } },
      { cmd: "plugin:fs|write_file", args: { path: "/home/u/users.xlsx", contents: "UEsA/w==" } },
    ]);
  });

  it("writes text as its UTF-8 bytes", async () => {
    const sent = installFakeBridge({ "plugin:dialog|save": () => "/t/a.csv", "plugin:fs|write_file": () => null });
    await saveGeneratedFile("public.a.csv", "é,\n");
    expect(sent[0]!.args.filters).toEqual([{ name: "CSV", extensions: ["csv"] }]);
    expect(atob(sent[1]!.args.contents as string)).toBe("\xc3\xa9,\n");
  });

  it("writes nothing when the dialog is cancelled", async () => {
    const sent = installFakeBridge({ "plugin:dialog|save": () => null });
    await expect(saveGeneratedFile("a.csv", "x")).resolves.toBe(false);
    expect(sent.map((s) => s.cmd)).toEqual(["plugin:dialog|save"]);
  });

  it("passes the write's failure on", async () => {
    installFakeBridge({ "plugin:dialog|save": () => "/t/a.csv", "plugin:fs|write_file": () => { throw "disk full"; } });
    await expect(saveGeneratedFile("a.csv", "x")).rejects.toBe("disk full");
  });

  it("encodes more bytes than one slice", () => {
    const bytes = new Uint8Array(100_000).map((_, i) => i % 256);
    expect(atob(toBase64(bytes)).length).toBe(100_000);
    expect(atob(toBase64(bytes)).charCodeAt(99_999)).toBe(99_999 % 256);
  });
});
