// Shared steps of the end-to-end tests that work in a connection's workspace: fixtures made
// with psql from the test-services variables, saved connections, the native file dialog.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { after, before } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { invoke, startApp, waitFor, waitForAppRoot } from "../harness.mjs";

export const WAIT_MS = 30_000;

export const pg = {
  host: process.env.PG_HOST,
  port: Number(process.env.PG_PLAIN_PORT),
  user: process.env.PG_USER,
  password: process.env.PG_PASSWORD,
};

/** Runs SQL on one database of the test server; returns what psql prints, unaligned. */
export function psql(database, sql) {
  return execFileSync(
    "psql",
    ["-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", pg.host, "-p", String(pg.port), "-U", pg.user, "-d", database],
    { input: sql, env: { ...process.env, PGPASSWORD: pg.password, PGSSLMODE: "disable" } },
  ).toString();
}

export const maria = {
  host: process.env.MYSQL_HOST,
  port: Number(process.env.MYSQL_PORT),
  user: process.env.MYSQL_USER,
  password: process.env.MYSQL_PASSWORD,
  database: process.env.MYSQL_DATABASE,
};

/**
 * Runs SQL (or, with sql null, the script `input`) on one database of the MariaDB test server,
 * the test database when none is named; returns its rows, tab-separated, trimmed.
 */
export function mariadb(sql, input, database = maria.database) {
  const args = ["--no-defaults", "--protocol=TCP", "-h", maria.host, "-P", String(maria.port), "-u", maria.user, database, "-N", "-B"];
  return execFileSync("mariadb", sql === null ? args : [...args, "-e", sql], {
    env: { ...process.env, MYSQL_PWD: maria.password },
    encoding: "utf8",
    input,
  }).trim();
}

export async function ok(driver, cmd, args) {
  const reply = await invoke(driver, cmd, args);
  assert.ok("ok" in reply, `${cmd}: ${reply.err}`);
  return reply.ok;
}

/** A saved connection with its password in the keychain. */
export async function savedConnection(driver, input, password) {
  const created = await ok(driver, "create_connection", { input: { tag_ids: [], ...input } });
  await ok(driver, "save_connection_password", { connectionId: created.id, password });
  return created;
}

/**
 * A database of its own for the tests of one file: before them it is created afresh (named
 * `{prefix}_{pid}`) and filled by `sql`, and the app starts with a saved connection `connection`
 * to it; after them the app stops and the database is dropped, then `cleanup` runs on postgres
 * (for what lives beside the databases, such as roles). The app is there once the tests run.
 */
export function withPgFixture({ prefix, connection, sql, cleanup = "" }) {
  const fixture = { db: `${prefix}_${process.pid}`, app: null };
  before(async () => {
    assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
    psql("postgres", `DROP DATABASE IF EXISTS ${fixture.db}; CREATE DATABASE ${fixture.db};`);
    psql(fixture.db, sql);
    fixture.app = await startApp();
    await savedConnection(
      fixture.app.driver,
      { name: connection, db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: fixture.db },
      pg.password,
    );
  });
  after(async () => {
    await fixture.app?.stop();
    psql("postgres", `DROP DATABASE IF EXISTS ${fixture.db} WITH (FORCE);${cleanup === "" ? "" : ` ${cleanup}`}`);
  });
  return fixture;
}

export async function openWorkspace(driver, name) {
  await driver.navigate().refresh();
  await waitForAppRoot(driver);
  const card = await driver.wait(until.elementLocated(By.css(`.home-card[aria-label="${name}"]`)), WAIT_MS);
  await card.click();
  await driver.wait(until.elementLocated(By.css(".viewer")), WAIT_MS);
}

export const rowSelector = (table) => By.css(`.viewer-row[data-table="${table}"]`);

/**
 * Opens a table row's menu and chooses an entry, as the pointer does. The row's button shows
 * under the pointer only; while the list is still being laid out it may not take the click yet,
 * so the pointer goes back over the row until it does.
 *
 * The pointer first goes to the row's left edge, then to its middle: the driver sends no motion
 * for a move to where its last move ended, and an element click in between moves the real pointer
 * without telling it. After a reload, another table's row in the same place (a test before this
 * one) would leave this row never hovered and its button hidden.
 */
export async function menuEntry(driver, table, entry) {
  await waitFor(async () => {
    const row = await driver.wait(until.elementLocated(rowSelector(table)), WAIT_MS);
    try {
      const { width } = await row.getRect();
      await driver
        .actions()
        .move({ origin: row, x: -Math.floor(width / 2) + 2 })
        .move({ origin: row })
        .perform();
      await row.findElement(By.css('button[aria-label="Table options"]')).click();
      return true;
    } catch (error) {
      if (error.name === "ElementNotInteractableError") {
        // Still not hovered: after a click whose target went away (a form's Stage closes the form),
        // hover came back only after a press and release elsewhere; the list's title does nothing.
        const titles = await driver.findElements(By.css(".viewer-explorer__title"));
        if (titles.length > 0) await driver.actions().move({ origin: titles[0] }).press().release().perform();
        return false;
      }
      throw error;
    }
  }, `the options of ${table} to take the click`);
  const item = await driver.wait(
    until.elementLocated(By.xpath(`//*[@role="menuitem"][normalize-space(.)="${entry}"]`)),
    WAIT_MS,
  );
  await item.click();
}

/** The names the explorer lists now. */
export function listedTables(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll(".viewer-row")].map((row) => row.getAttribute("data-table"));`,
  );
}

export async function waitForListed(driver, expected, what) {
  let last;
  await waitFor(async () => {
    last = await listedTables(driver);
    return JSON.stringify(last) === JSON.stringify(expected);
  }, `${what} (last listed: ${JSON.stringify(last)})`);
}

/**
 * Chooses an option of a native select by its accessible name, as a change of the user's: the
 * shown one, since a view kept under another (the explorer under the diagram) has its own.
 */
export async function choose(driver, label, value) {
  const select = await driver.wait(
    async () => {
      for (const found of await driver.findElements(By.css(`select[aria-label="${label}"]`))) {
        if (await found.isDisplayed()) return found;
      }
      return null;
    },
    WAIT_MS,
    `a shown ${label}`,
  );
  await waitFor(
    async () => (await select.findElements(By.xpath(`.//option[@value="${value}"]`))).length > 0,
    `${label} to offer ${value}`,
  );
  await driver.executeScript(
    `arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("change", { bubbles: true }));`,
    select,
    value,
  );
  return select;
}

/**
 * Clicks an element once the page has stopped moving it. A menu that has just opened still
 * plays its entrance, and the engine lays it out anew when the entrance ends: on a slow machine
 * a click aimed during it lands on the pane the button just left.
 */
export async function clickSettled(driver, locator) {
  const element = await driver.wait(until.elementLocated(locator), WAIT_MS);
  await driver.executeAsyncScript(
    `const [element, done] = arguments;
     const place = () => JSON.stringify(element.getBoundingClientRect());
     Promise.all([document.fonts.ready, ...document.getAnimations().map((a) => a.finished)]).then(() => {
       let last = place();
       const next = () => requestAnimationFrame(() => {
         const now = place();
         if (now === last) done();
         else { last = now; next(); }
       });
       next();
     });`,
    element,
  );
  await element.click();
}

export function toastTexts(driver) {
  return driver.executeScript(`return [...document.querySelectorAll(".toast__message")].map((e) => e.textContent);`);
}

/** Builds the helper that types a path into the next native file dialog. */
export function fileDialogAnswerer(home) {
  const binary = path.join(home, "answer-file-dialog");
  const source = new URL("./answer-file-dialog.c", import.meta.url).pathname;
  execFileSync("cc", ["-o", binary, source, "-lX11", "-lXtst"]);
  // `seconds`: how long the dialog may take to open, when longer than the helper's 60 s; 0 waits
  // without end, and the caller stops the helper (`stop()` on the promise) when no dialog will come.
  return (mode, file, seconds) => {
    const child = spawn(binary, seconds !== undefined ? [mode, file, String(seconds)] : [mode, file], { stdio: "inherit" });
    const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
    exited.stop = () => child.exitCode === null && child.kill();
    exited.running = () => child.exitCode === null && child.signalCode === null;
    return exited;
  };
}

/** The descriptions of the pending changes, once `count` of them are there (the queue opened). */
export async function queuedChanges(driver, count) {
  const toggle = By.css('button[aria-label="Changes queue"]');
  const cards = () => driver.executeScript(`return document.querySelectorAll(".change-card--pending").length;`);
  if (count > 0) {
    await waitFor(async () => {
      if ((await cards()) === 0 && (await driver.findElements(toggle)).length > 0) await (await driver.findElement(toggle)).click();
      return (await cards()) >= count;
    }, `${count} queued changes`);
  }
  return driver.executeScript(
    `return [...document.querySelectorAll(".change-card--pending .change-card__subtitle")].map((e) => e.textContent);`,
  );
}

/** Commits the queue and waits for its own notification (an earlier commit's may still show). */
export async function commitAll(driver, count) {
  const done = `${count} change(s) committed`;
  const shown = async () => (await toastTexts(driver)).filter((text) => text === done).length;
  const before = await shown();
  const commit = By.xpath(`//button[starts-with(normalize-space(.),"Commit All")]`);
  if ((await driver.findElements(commit)).length === 0) await (await driver.findElement(By.css('button[aria-label="Changes queue"]'))).click();
  await (await driver.wait(until.elementLocated(commit), WAIT_MS)).click();
  await waitFor(async () => (await shown()) > before, "the commit");
}

/** Ctrl with a key, as one chord of the keyboard. */
export const pressCtrl = (driver, key) => driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();

/** Resolves after the page has drawn twice: what a key press set off has rendered by then. */
export const twoFrames = (driver) =>
  driver.executeAsyncScript(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));`);

/** Whether the focus is inside the innermost open dialog after each of `presses` Tab presses. */
export async function focusStaysInDialog(driver, presses = 8) {
  for (let i = 0; i < presses; i++) {
    await driver.actions().sendKeys(Key.TAB).perform();
    const inside = await driver.executeScript(
      `const dialogs = document.querySelectorAll('[role="dialog"]');
       const last = dialogs[dialogs.length - 1];
       return !!last && last.contains(document.activeElement) && document.activeElement !== document.body;`,
    );
    if (!inside) return false;
  }
  return true;
}

/** Pastes the clipboard into a field until it holds `part` (the copy may still be on its way). */
export async function pasteInto(field, part) {
  let pasted = "";
  await waitFor(async () => {
    await field.clear();
    await field.sendKeys(Key.chord(Key.CONTROL, "v"));
    pasted = await field.getAttribute("value");
    return pasted.includes(part);
  }, `the copied text to paste (last: ${pasted})`);
  return pasted;
}
