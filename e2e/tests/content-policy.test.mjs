// The page loads only from the program's own scheme: a script in it (say, one a shown value
// smuggled in) reaches no other address by any of the ways a page sends something out.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, test } from "node:test";
import { invoke, startApp, waitFor } from "../harness.mjs";

let app;
let listener;
const connections = [];

before(async () => {
  // On another loopback address, as another host would be.
  listener = net.createServer((socket) => {
    connections.push(socket.remoteAddress);
    socket.destroy();
  });
  await new Promise((resolve, reject) => {
    listener.on("error", reject);
    listener.listen(0, "127.0.0.2", resolve);
  });
  app = await startApp();
});
after(async () => {
  await app?.stop();
  listener?.close();
});

test("a page script's fetch, image, WebSocket and beacon to another address reach nothing", async () => {
  const { driver } = app;
  const { port } = listener.address();
  const http = `http://127.0.0.2:${port}/`;
  const ws = `ws://127.0.0.2:${port}/`;
  await driver.executeScript(
    `const [http, ws] = arguments;
     window.violations = [];
     document.addEventListener("securitypolicyviolation", (e) =>
       window.violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI }));
     fetch(http + "fetch?secret=1", { mode: "no-cors" }).catch(() => {});
     const image = new Image();
     image.src = http + "image.png?secret=1";
     try { new WebSocket(ws + "socket"); } catch {}
     navigator.sendBeacon(http + "beacon", "secret");`,
    http,
    ws,
  );
  // Each request is refused by the policy, or (without one) reaches the listener.
  const violations = () => driver.executeScript("return window.violations;");
  const refusedOrReached = async () => {
    const seen = new Set((await violations()).map((v) => v.blocked.replace(/\?.*/, "")));
    return connections.length > 0 || seen.size === 4;
  };
  await waitFor(refusedOrReached, "each request to be refused or to arrive");
  assert.deepEqual(connections, [], "the listener was reached");
  const refused = new Map((await violations()).map((v) => [v.blocked.replace(/\?.*/, ""), v.directive]));
  assert.deepEqual(
    Object.fromEntries(refused),
    {
      [`${http}fetch`]: "connect-src",
      [`${http}image.png`]: "img-src",
      [`${ws}socket`]: "connect-src",
      [`${http}beacon`]: "connect-src",
    },
  );

  // The page still reaches what it needs: its own scheme and the bridge.
  assert.equal(await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch("/index.html").then((r) => r.text()).then((t) => done(t.includes('id="root"')), () => done(false));`,
  ), true);
  assert.deepEqual(await invoke(driver, "plugin:app|version"), { ok: "0.8.0" });
});
