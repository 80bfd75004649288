import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { invoke, startApp } from "../harness.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const refused = /^access to .* is not allowed: it is outside the application's folders/;

test("text files are written inside the data directory and nowhere else", async () => {
  const { driver, dataDir, home } = app;
  assert.deepEqual(await invoke(driver, "plugin:fs|mkdir", { path: dataDir, recursive: true }), {
    ok: null,
  });
  const outside = path.join(home, "outside");
  fs.mkdirSync(outside);
  // A link inside the data directory that leads out of it.
  fs.symlinkSync(outside, path.join(dataDir, "link-out"));

  const cases = [
    { path: path.join(dataDir, "notes.txt"), allowed: true },
    { path: path.join(dataDir, "sub", "..", "again.txt"), allowed: true },
    { path: path.join(outside, "picked-by-nobody.txt"), allowed: false },
    { path: path.join(dataDir, "..", "..", "outside", "escape.txt"), allowed: false },
    { path: path.join(dataDir, "link-out", "through-link.txt"), allowed: false },
    { path: "relative.txt", allowed: false },
  ];
  for (const c of cases) {
    const reply = await invoke(driver, "plugin:fs|write_text_file", {
      path: c.path,
      contents: "hello ✓",
    });
    if (c.allowed) {
      assert.deepEqual(reply, { ok: null }, c.path);
      assert.equal(fs.readFileSync(path.resolve(c.path), "utf8"), "hello ✓");
    } else {
      assert.match(reply.err ?? "", refused, c.path);
    }
  }
  assert.deepEqual(fs.readdirSync(outside), []);
});

test("what was written reads back through the bridge", async () => {
  const { driver, dataDir } = app;
  const file = path.join(dataDir, "notes.txt");
  assert.deepEqual(await invoke(driver, "plugin:fs|exists", { path: file }), { ok: true });
  assert.deepEqual(await invoke(driver, "plugin:fs|read_text_file", { path: file }), {
    ok: "hello ✓",
  });
  const listing = await invoke(driver, "plugin:fs|read_dir", { path: dataDir });
  const entries = Object.fromEntries(listing.ok.map((e) => [e.name, e]));
  assert.deepEqual(entries["notes.txt"], {
    name: "notes.txt",
    isFile: true,
    isDirectory: false,
    isSymlink: false,
  });
  assert.ok(entries["again.txt"]);
  assert.equal(entries["link-out"].isSymlink, true);
});
