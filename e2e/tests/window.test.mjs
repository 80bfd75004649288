import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { invoke, startApp, waitFor, waitForAppRoot } from "../harness.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

test("the window and the page are titled Marovent", async () => {
  assert.equal(await app.driver.getTitle(), "Marovent");
  assert.deepEqual(await invoke(app.driver, "plugin:window|title"), { ok: "Marovent" });
});

test("every unknown path is answered with the same index.html", async () => {
  const pages = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.all(["/", "/index.html", "/settings", "/no/such/route"].map(
       (p) => fetch(p).then((r) => r.text())))
       .then(done, (e) => done(String(e)));`,
  );
  assert.ok(Array.isArray(pages), String(pages));
  assert.match(pages[0], /<div id="root">/);
  for (const page of pages) assert.equal(page, pages[0]);

  await app.driver.get("marovent://app/settings");
  await waitForAppRoot(app.driver);
  assert.equal(await app.driver.getTitle(), "Marovent");
  assert.equal(await app.driver.getCurrentUrl(), "marovent://app/settings");
});

test("commands answer through the real bridge", async () => {
  const cases = [
    { cmd: "greet", args: { name: "Ada" }, check: (r) => assert.match(r.ok, /Ada/) },
    {
      cmd: "Greet",
      args: { name: "Ada" },
      check: (r) => assert.deepEqual(r, { err: "Command Greet not found" }),
    },
    {
      cmd: "greet",
      args: {},
      check: (r) =>
        assert.deepEqual(r, {
          err: "invalid args `name` for command `greet`: command greet missing required key name",
        }),
    },
    // Error texts arrive whole, past a U+0000.
    {
      cmd: "get_tags\u0000",
      args: {},
      check: (r) => assert.deepEqual(r, { err: "Command get_tags\u0000 not found" }),
    },
    {
      cmd: "db_connect",
      args: { connectionId: "c", config: { db_type: "a\u0000b", host: "h" } },
      check: (r) =>
        assert.deepEqual(r, { err: "Database type 'a\u0000b' not yet supported for DB viewer" }),
    },
  ];
  for (const c of cases) c.check(await invoke(app.driver, c.cmd, c.args));
});

test("operations without a grant are refused, naming the operation", async () => {
  for (const cmd of ["plugin:window|close", "plugin:window|set_size", "plugin:fs|remove"]) {
    assert.deepEqual(await invoke(app.driver, cmd, {}), {
      err: `${cmd} not allowed: the window "main" has no grant for it`,
    });
  }
});

test("the page cannot close the window", async () => {
  assert.deepEqual(await invoke(app.driver, "plugin:window|close"), {
    err: 'plugin:window|close not allowed: the window "main" has no grant for it',
  });
  await app.driver.executeScript("window.close()");
  assert.match((await invoke(app.driver, "greet", { name: "still here" })).ok, /still here/);
  assert.equal(app.running().length, 1);
});

test("closing the window ends the program", async () => {
  assert.equal(app.running().length, 1);
  await app.driver.close();
  await waitFor(async () => app.running().length === 0, "the program to end");
});
