// The web view's processes end with the program on every way out, also while the page's thread
// is busy (a long script, a large drawing): then the web process cannot take the program's end
// in by itself; and while a worker of the page is (the diagram's layout).
import assert from "node:assert/strict";
import { test } from "node:test";
import { descendants, endedWithin, nameOf, running, startApp } from "../harness.mjs";

// Shorter than the ten seconds after which WebKit's own watchdog aborts an orphaned web
// process: what ends them here must be the program's doing.
const ENDED_WITHIN_MS = 5_000;

const busyLoop = "const end = Date.now() + 120000; while (Date.now() < end);";
const busyScripts = {
  page: `setTimeout(() => { ${busyLoop} }, 100);`,
  worker: `window.busyWorker = new Worker(URL.createObjectURL(new Blob([${JSON.stringify(busyLoop)}], { type: "text/javascript" })));`,
};

const cases = ["SIGKILL", "SIGTERM", "window"].flatMap((end) => ["page", "worker"].map((busy) => ({ end, busy })));
for (const { end, busy } of cases) {
  test(`the web processes end with the program (${end === "window" ? "window closed" : end}, the ${busy} busy)`, async () => {
    const app = await startApp();
    const [program] = app.running();
    assert.ok(program, "the program runs");
    const helpers = descendants(program).filter((pid) => nameOf(pid).startsWith("WebKit"));
    assert.ok(helpers.some((pid) => nameOf(pid).startsWith("WebKitWebProces")), "a web process runs");
    await app.driver.executeScript(busyScripts[busy]);
    // Long enough for the script to be under way.
    await new Promise((resolve) => setTimeout(resolve, 500));
    try {
      if (end === "window") await app.driver.quit();
      else process.kill(program, end);
      assert.deepEqual(await endedWithin(helpers, ENDED_WITHIN_MS), [], "helpers still running");
    } finally {
      for (const pid of [program, ...helpers]) if (running(pid)) process.kill(pid, "SIGKILL");
      await app.stop();
    }
  });
}
