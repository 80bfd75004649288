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
// The page may start workers only from the program's own files, so the busy worker is the
// diagram's layout worker itself, given a layout that keeps it at work for many seconds: a
// chain of 200 boxes with 201 links from its first boxes to its last, each crossing the chain.
const longLayout = `(() => {
  const boxes = 200;
  const links = [];
  for (let i = 0; i + 1 < boxes; i++) links.push(i, i + 1);
  for (let k = 0; links.length < 800; k++) links.push(k % 20, boxes - 1 - ((k * 7) % 20));
  return {
    ids: Array.from({ length: boxes }, (_, i) => "t" + i),
    sizes: new Float64Array(2 * boxes).map((_, i) => (i % 2 ? 100 : 220)),
    links: Uint32Array.from(links),
  };
})()`;
const busyScripts = {
  page: `setTimeout(() => { ${busyLoop} }, 100);`,
  worker: `window.layoutAnswered = false;
    window.busyWorker = new Worker("/assets/layout.worker.js", { type: "module" });
    window.busyWorker.onmessage = () => { window.layoutAnswered = true; };
    window.busyWorker.onerror = () => { window.layoutAnswered = true; };
    window.busyWorker.postMessage({ input: ${longLayout} });`,
};

const cases = ["SIGKILL", "SIGTERM", "window"].flatMap((end) => ["page", "worker"].map((busy) => ({ end, busy })));
for (const { end, busy } of cases) {
  test(`the web processes end with the program (${end === "window" ? "window closed" : end}, the ${busy} busy)`, async () => {
    const app = await startApp();
    const [program] = app.running();
    assert.ok(program, "the program runs");
    const helpers = descendants(program).filter((pid) => nameOf(pid).startsWith("WebKit"));
    assert.ok(helpers.some((pid) => nameOf(pid).startsWith("WebKitWebProces")), "a web process runs");
    try {
      await app.driver.executeScript(busyScripts[busy]);
      // Long enough for the script to be under way.
      await new Promise((resolve) => setTimeout(resolve, 500));
      if (busy === "worker") {
        assert.equal(await app.driver.executeScript("return window.layoutAnswered;"), false, "the layout is under way");
      }
      if (end === "window") await app.driver.quit();
      else process.kill(program, end);
      assert.deepEqual(await endedWithin(helpers, ENDED_WITHIN_MS), [], "helpers still running");
    } finally {
      for (const pid of [program, ...helpers]) if (running(pid)) process.kill(pid, "SIGKILL");
      await app.stop();
    }
  });
}
