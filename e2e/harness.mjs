// Starts the real program under WebKitWebDriver and drives its one window.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { Builder, By, until } from "selenium-webdriver";

const APP_IDENTIFIER = "dev.marovent.app";
// Start-up of the driver and of a WebKit window can be slow on a loaded machine; these are
// upper bounds for waiting on a condition, never measured durations.
const WAIT_MS = 60_000;

function binaryPath() {
  const bin = process.env.MAROVENT_BIN;
  if (!bin) throw new Error("MAROVENT_BIN must name the program to test");
  return path.resolve(bin);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.on("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
}

// Polls `condition` until it holds. An element that the page drew anew while the condition read
// it (stale) only means "not yet": the next poll finds the new one.
async function waitFor(condition, what) {
  const deadline = Date.now() + WAIT_MS;
  while (Date.now() < deadline) {
    try {
      if (await condition()) return;
    } catch (error) {
      if (error.name !== "StaleElementReferenceError") throw error;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`gave up waiting for ${what}`);
}

// The processes whose parent is `parentPid` and whose program is `binary`.
export function childrenRunning(parentPid, binary) {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid !== parentPid) continue;
      if (fs.readlinkSync(`/proc/${entry}/exe`) === binary) found.push(Number(entry));
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

/** The processes below `root`: its children, theirs, and so on. */
export function descendants(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // The process ended while we looked.
    }
  }
  const found = [];
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      found.push(child);
      walk(child);
    }
  };
  walk(root);
  return found;
}

export const nameOf = (pid) => fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();

/** Still running: there and not a zombie waiting to be collected. */
export function running(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

/** Waits up to `ms` for every one of `pids` to end; those still running, with their names. */
export async function endedWithin(pids, ms) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (pids.every((pid) => !running(pid))) return [];
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return pids.filter(running).map((pid) => `${pid} (${nameOf(pid)})`);
}

/**
 * A search path like the current one without the programs whose names match `hidden`: a
 * directory of links to every other program, inside `home`.
 */
export function searchPathWithout(home, hidden) {
  const shadow = fs.mkdtempSync(path.join(home, "path-"));
  for (const dir of (process.env.PATH ?? "").split(path.delimiter).filter(Boolean)) {
    let names;
    try {
      names = fs.readdirSync(dir);
    } catch {
      continue;
    }
    for (const name of names) {
      const link = path.join(shadow, name);
      if (hidden.test(name) || fs.existsSync(link)) continue;
      fs.symlinkSync(path.join(dir, name), link);
    }
  }
  return shadow;
}

// A session with the program in a throw-away home of its own: the driver's environment is
// inherited by the program it starts. `environment(home)` may give variables of its own.
export async function startApp({ environment } = {}) {
  const binary = binaryPath();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "marovent-e2e-"));
  const env = {
    ...process.env,
    ...(environment ? environment(home) : {}),
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    // No accessibility bus in a test session.
    NO_AT_BRIDGE: "1",
  };
  // The base directories exist on a desktop; the application's own one is the program's job.
  for (const dir of [env.XDG_DATA_HOME, env.XDG_CONFIG_HOME, env.XDG_CACHE_HOME]) {
    fs.mkdirSync(dir);
  }
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    env,
    stdio: ["ignore", "ignore", "inherit"],
  });
  await waitFor(() => accepts(port), "WebKitWebDriver to listen");
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: "marovent",
      "webkitgtk:browserOptions": { binary, args: [] },
    })
    .build();
  await waitForAppRoot(driver);
  const app = {
    driver,
    binary,
    home,
    dataDir: path.join(env.XDG_DATA_HOME, APP_IDENTIFIER),
    driverPid: driverProcess.pid,
    running: () => childrenRunning(driverProcess.pid, binary),
    // Ends the session (which closes the window), then the driver.
    async stop() {
      await driver.quit().catch(() => {});
      await waitFor(async () => app.running().length === 0, "the program to end");
      driverProcess.kill();
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
  return app;
}

export async function waitForAppRoot(driver) {
  await driver.wait(until.elementLocated(By.id("root")), WAIT_MS);
}

// Calls a command through the page's bridge: {ok: value} or {err: text}. The shell fulfils a
// failure with {error: text}, and answers a long reply with {parted: {id, parts, string}}, its
// parts then taken one message each.
export function invoke(driver, cmd, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const ipc = window.webkit.messageHandlers.ipc;
     const whole = async (reply) => {
       if (!reply?.parted) return reply;
       const parts = [];
       for (let index = 0; index < reply.parted.parts; index++) {
         const part = await ipc.postMessage({ cmd: "shell:reply_part", args: { id: reply.parted.id, index } });
         if (typeof part !== "string") return part;
         parts.push(part);
       }
       return reply.parted.string ? JSON.stringify(parts.join("")) : parts.join("");
     };
     ipc.postMessage({ cmd: arguments[0], args: arguments[1] })
       .then(whole)
       .then((reply) => done(typeof reply === "string" ? { ok: JSON.parse(reply) } : { err: reply.error }),
             (error) => done({ err: error instanceof Error ? error.message : String(error) }));`,
    cmd,
    args,
  );
}

export { waitFor };
