// The query editor, its history and saved queries, and the export dialog in the real
// window, against the real PostgreSQL that scripts/test-services starts.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { invoke, startApp, waitFor, waitForAppRoot } from "../harness.mjs";

const WAIT_MS = 30_000;
const pg = {
  host: process.env.PG_HOST,
  port: Number(process.env.PG_PLAIN_PORT),
  user: process.env.PG_USER,
  password: process.env.PG_PASSWORD,
};
const table = `e2e_query_${process.pid}`;
let app;
let answerer;
let connectionId;

const driver = () => app.driver;
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
// Within an element: an XPath from "//" would search the whole page, and find the toolbar's
// button of the same name behind a dialog.
const byTextWithin = (tag, text) => By.xpath(`.//${tag}[normalize-space(.)="${text}"]`);
const psql = (sql) =>
  execFileSync("psql", ["-X", "-q", "-At", "-h", pg.host, "-p", String(pg.port), "-U", pg.user, "-d", "postgres", "-c", sql], {
    env: { ...process.env, PGPASSWORD: pg.password, PGSSLMODE: "disable" },
  }).toString();

async function ok(cmd, args) {
  const reply = await invoke(driver(), cmd, args);
  assert.ok("ok" in reply, `${cmd}: ${reply.err}`);
  return reply.ok;
}

// The backend commands a scenario needs; while one is not built its scenario is skipped.
async function missing(...commands) {
  for (const cmd of commands) {
    const reply = await invoke(driver(), cmd, {});
    if ("err" in reply && reply.err === `Command ${cmd} not found`) return `${cmd} is not served yet`;
  }
  return null;
}

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  app = await startApp();
  answerer = path.join(app.home, "answer-file-dialog");
  const source = new URL("../support/answer-file-dialog.c", import.meta.url).pathname;
  execFileSync("cc", ["-o", answerer, source, "-lX11", "-lXtst"]);
  psql(`DROP TABLE IF EXISTS ${table}; CREATE TABLE ${table} (id integer)`);
  psql(`DROP TYPE IF EXISTS ${table}_mood; CREATE TYPE ${table}_mood AS ENUM ('sad', 'happy')`);
  const created = await ok("create_connection", {
    input: { name: "Query PG", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: "postgres", tag_ids: [] },
  });
  connectionId = created.id;
  await ok("save_connection_password", { connectionId, password: pg.password });
  await driver().navigate().refresh();
  await waitForAppRoot(driver());
  const card = await driver().wait(until.elementLocated(By.css(`.home-card[aria-label="Query PG"]`)), WAIT_MS);
  await card.click();
  await driver().wait(until.elementLocated(By.css(".viewer")), WAIT_MS);
  await waitFor(async () => "ok" in (await invoke(driver(), "refresh_connection", { connectionId })), "the connection");
});
after(async () => {
  try {
    psql(`DROP TABLE IF EXISTS ${table}; DROP TABLE IF EXISTS ${table}_made; DROP TYPE IF EXISTS ${table}_mood`);
  } finally {
    await app?.stop();
  }
});

async function newQueryTab() {
  await driver().wait(until.elementLocated(By.css('button[aria-label="New query tab"]')), WAIT_MS).click();
  return driver().wait(until.elementLocated(By.css(".cm-content")), WAIT_MS);
}

// Types as a user does; an open completion list would take Enter, so the text is one line
// and runs with Ctrl+Enter, which the editor binds above the list's own keys.
async function typeQuery(text) {
  const content = await newQueryTab();
  await content.click();
  await content.sendKeys(text);
  await content.sendKeys(Key.ESCAPE);
  return content;
}

async function run(content) {
  await content.sendKeys(Key.chord(Key.CONTROL, Key.ENTER));
}

const textOf = (css) => driver().executeScript(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);`, css);
const toastTexts = () => textOf(".toast__message");

async function rowCount() {
  return Number(psql(`SELECT count(*) FROM ${table}`).trim());
}

test("a script shows every result set and the statement's notice", async (t) => {
  const reason = await missing("execute_query_multi");
  if (reason) return t.skip(reason);
  await run(await typeQuery(`SELECT 1 AS a; INSERT INTO ${table} VALUES (1); SELECT * FROM ${table}`));
  // Its second statement writes: the question names that statement, and Execute runs the script.
  const dialog = await driver().wait(until.elementLocated(By.css('[role="dialog"][aria-labelledby]')), WAIT_MS);
  assert.match(await dialog.getText(), new RegExp(`INSERT INTO ${table} VALUES \\(1\\)`));
  await dialog.findElement(byTextWithin("button", "Execute")).click();
  await driver().wait(until.elementLocated(byText("h3", "Result 1 — 1 row")), WAIT_MS);
  const headers = await textOf(".result-list__header");
  assert.match(headers[1], /^Result 2 — \d+ rows?$/);
  const notices = await textOf(".result-list__notice");
  assert.ok(notices.some((line) => /^Statement 2 .*\(1 rows affected\)$/.test(line)), notices.join("\n"));
});

// The first row of the open query tab's result, cell by cell, once it is drawn.
// Only the columns in view are drawn: the row is read while the grid is scrolled across it.
const readRowAcross = `
  const [row, done] = [arguments[0], arguments[arguments.length - 1]];
  const grid = document.querySelector(".query-tab .grid-body");
  const found = {};
  if (!grid) return done(found);
  const step = (left) => {
    grid.scrollLeft = left;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      for (const cell of grid.querySelectorAll('[data-row="' + row + '"][data-col]')) found[cell.dataset.col] = cell.textContent;
      if (grid.scrollLeft + grid.clientWidth >= grid.scrollWidth - 1) {
        grid.scrollLeft = 0;
        done(found);
      } else step(left + grid.clientWidth / 2);
    }));
  };
  step(0);`;

async function firstResultRow(columns) {
  let found = {};
  await waitFor(async () => {
    found = await driver().executeAsyncScript(readRowAcross, 0);
    return Object.keys(found).length === columns;
  }, `${columns} cells of the result`);
  return Array.from({ length: columns }, (_, col) => found[col]);
}

test("values without a binary reading (numeric, money, interval, enum, bytea, arrays …) show as psql prints them", async (t) => {
  const reason = await missing("execute_query_multi");
  if (reason) return t.skip(reason);
  const values =
    `SELECT 12.50::numeric AS n, 3.99::money AS m, interval '1 day 02:03:04' AS i, inet '192.168.0.1/24' AS a, ` +
    `'happy'::${table}_mood AS e, '\\x89504e47'::bytea AS b, ARRAY[1.5, 2]::numeric[] AS arr, '0/16B6C50'::pg_lsn AS l, ` +
    `'12:30:00+02'::timetz AS tz, 26::oid AS o, NULL::numeric AS nothing`;
  await run(await typeQuery(values));
  const shown = await firstResultRow(11);
  // psql prints NULL as nothing; the grid names it.
  const printed = psql(values).replace(/\n$/, "").split("|");
  assert.deepEqual(shown, [...printed.slice(0, 10), "NULL"]);
  assert.equal(shown[0], "12.50");
});

test("infinite timestamps and dates show as infinity and -infinity", async (t) => {
  const reason = await missing("execute_query_multi");
  if (reason) return t.skip(reason);
  const values =
    "SELECT 'infinity'::timestamptz AS a, '-infinity'::timestamp AS b, 'infinity'::date AS c, '-infinity'::date AS d";
  await run(await typeQuery(values));
  const shown = await firstResultRow(4);
  assert.deepEqual(shown, ["infinity", "-infinity", "infinity", "-infinity"]);
  assert.deepEqual(shown, psql(values).replace(/\n$/, "").split("|"));
});

test("Cancel stops a long statement and its history entry reads Error", async (t) => {
  const reason = await missing("execute_query_multi", "cancel_query");
  if (reason) return t.skip(reason);
  const started = Date.now();
  await run(await typeQuery("SELECT pg_sleep(30)"));
  // Found again for each try: the toolbar may draw the button anew between finding and pressing.
  await waitFor(async () => {
    const [cancel] = await driver().findElements(By.css('button[aria-label="Cancel query"]'));
    await cancel?.click();
    return cancel !== undefined;
  }, "the Cancel button to be pressed");
  // The run's own reply says it was cancelled, once, and counts no rows for it.
  await waitFor(async () => (await textOf(".result-list__notice")).includes("Statement 1 Query cancelled"), "the cancel notice");
  await waitFor(async () => (await driver().findElements(By.css('button[aria-label="Cancel query"]'))).length === 0, "the run to end");
  assert.ok(!(await toastTexts()).includes("Query cancelled"), "no second cancel notice");
  assert.equal((await driver().findElements(By.css('.query-tab button[aria-label="Next page"]'))).length, 0);
  assert.ok(Date.now() - started < 20_000, "the run ended long before 30 s");
  const [entry] = await ok("get_query_history", { connectionId, limit: 1, offset: 0 });
  assert.equal(entry.query_text, "SELECT pg_sleep(30)");
  assert.equal(entry.status, "error");
});

test("a server error reads as psql prints it, its code and source location behind Details", async (t) => {
  const reason = await missing("execute_query_multi");
  if (reason) return t.skip(reason);
  const statement = `SELECT * FROM no_such_table_${process.pid}`;
  await run(await typeQuery(statement));
  let shown = [];
  await waitFor(async () => (shown = await textOf(".result-list__notice--error")).length === 1, "the error notice");
  let printed = "";
  try {
    psql(statement);
  } catch (failure) {
    printed = failure.stderr.toString().replace(/\n$/, "");
  }
  assert.equal(shown[0], `Statement 1 ${printed}`);
  assert.doesNotMatch(shown[0], /LOCATION|42P01/);
  const [details] = await textOf(".result-list__details");
  assert.match(details, /SQLSTATE: {2}42P01/);
  assert.match(details, /LOCATION: {2}parserOpenTable/);
});

test("a destructive text asks first; Cancel keeps the rows, Execute deletes them; CREATE reloads the explorer", async (t) => {
  const reason = await missing("execute_query_multi");
  if (reason) return t.skip(reason);
  psql(`INSERT INTO ${table} VALUES (7)`);
  const content = await typeQuery(`/* note */ delete from ${table}`);
  await run(content);
  const dialog = await driver().wait(until.elementLocated(By.css('[role="dialog"][aria-labelledby]')), WAIT_MS);
  assert.match(await dialog.getText(), /Destructive Query/);
  // The focus starts on Cancel: Enter, pressed once more out of habit, runs nothing.
  await waitFor(
    async () => (await driver().executeScript("return document.activeElement?.textContent?.trim()")) === "Cancel",
    "the focus on Cancel",
  );
  await driver().actions().sendKeys(Key.ENTER).perform();
  await driver().wait(until.stalenessOf(dialog), WAIT_MS);
  assert.ok((await rowCount()) > 0);
  await run(content);
  await driver()
    .wait(until.elementLocated(By.css('[role="dialog"][aria-labelledby]')), WAIT_MS)
    .findElement(byTextWithin("button", "Cancel"))
    .click();
  assert.ok((await rowCount()) > 0);
  await run(content);
  await driver().wait(until.elementLocated(byText("button", "Execute")), WAIT_MS).click();
  await waitFor(async () => (await rowCount()) === 0, "the rows to go");

  await run(await typeQuery(`CREATE TABLE ${table}_made (a int)`));
  await driver().wait(until.elementLocated(byText("button", "Execute")), WAIT_MS).click();
  await driver().wait(until.elementLocated(By.css(`.viewer-row[data-table="${table}_made"]`)), WAIT_MS);
});

test("the newest run tops the Queries panel; the popover runs an entry in a new tab", async (t) => {
  const reason = await missing("execute_query_multi");
  if (reason) return t.skip(reason);
  const text = `SELECT ${process.pid} AS newest`;
  await run(await typeQuery(text));
  await driver().wait(until.elementLocated(By.css('.viewer-rail button[aria-label="Queries"]')), WAIT_MS).click();
  // Found again each time: the list keeps the elements of the entries it already showed.
  const topEntry = async () => (await driver().findElements(By.css('[aria-label="Query history"] .query-entry')))[0];
  // Its text content: the panel is narrow, and the shown text is cut with an ellipsis.
  await waitFor(async () => ((await (await topEntry())?.getAttribute("textContent")) ?? "").includes(text), "the new entry on top");
  await newQueryTab();
  await (await topEntry()).click();
  await waitFor(async () => (await driver().findElement(By.css(".cm-content")).getText()).includes(text), "the text loaded");

  const tabs = (await driver().findElements(By.css('[role="tab"]'))).length;
  await driver().findElement(By.css('button[aria-label="Query history"]')).click();
  await driver().wait(until.elementLocated(By.css('button[aria-label="Run query from history"]')), WAIT_MS).click();
  await waitFor(async () => (await driver().findElements(By.css('[role="tab"]'))).length === tabs + 1, "a new tab");
  await driver().wait(until.elementLocated(By.css('[aria-label="Execution time"]')), WAIT_MS);
});

test("a query saved as '  x  ' in a folder is found by the folder, loaded and deleted", async () => {
  await typeQuery("SELECT 42 AS saved");
  // Save waits for the text to reach the tab, a moment after typing stops.
  const save = await driver().findElement(By.css('button[aria-label="Save query"]'));
  await driver().wait(until.elementIsEnabled(save), WAIT_MS);
  await save.click();
  const dialog = await driver().wait(until.elementLocated(By.xpath('//*[@role="dialog"][.//h2[normalize-space(.)="Save Query"]]')), WAIT_MS);
  await dialog.findElement(By.css('input[placeholder="Query name"]')).sendKeys("  x  ");
  await dialog.findElement(By.css('input[placeholder="Folder"]')).sendKeys(`reports${process.pid}`);
  await dialog.findElement(byTextWithin("button", "Save")).click();
  await waitFor(async () => (await driver().findElements(By.xpath('//h2[normalize-space(.)="Save Query"]'))).length === 0, "the dialog to close");
  const [saved] = await ok("get_saved_queries", { connectionId });
  assert.equal(saved.name, "x");

  await driver().findElement(By.css('.viewer-rail button[aria-label="Queries"]')).click();
  // Chosen by a script that finds the select itself: the panel may draw it anew as it opens.
  await waitFor(
    () =>
      driver().executeScript(`const s = document.querySelector('select[aria-label="History/Saved"]');
        if (!s) return false;
        s.value = "saved";
        s.dispatchEvent(new Event("change", { bubbles: true }));
        return true;`),
    "the History/Saved select",
  );
  await driver().findElement(By.css('button[aria-label="Search queries"]')).click();
  await driver().findElement(By.css('input[placeholder="Filter queries…"]')).sendKeys(`REPORTS${process.pid}`);
  const savedEntry = By.css('[aria-label="Saved queries"] .query-entry');
  await driver().wait(until.elementLocated(savedEntry), WAIT_MS).click();
  await waitFor(async () => (await driver().findElement(By.css(".cm-content")).getText()).includes("SELECT 42 AS saved"), "the text loaded");
  // Found again: the list may have drawn its entries anew meanwhile.
  const entry = await driver().findElement(savedEntry);
  await driver().actions().move({ origin: entry }).perform();
  await entry.findElement(By.css('button[aria-label="Delete saved query"]')).click();
  await waitFor(async () => (await ok("get_saved_queries", { connectionId })).length === 0, "the query to go");
});

async function answerSave(file) {
  const child = spawn(answerer, ["save", file], { stdio: "inherit" });
  return new Promise((resolve) => child.on("exit", resolve));
}

// Closes the export dialog that is open, as Escape does for the user.
async function closeDialog(dialog) {
  await driver().actions().sendKeys(Key.ESCAPE).perform();
  await driver().wait(until.stalenessOf(dialog), WAIT_MS);
}

async function exportFrom(text, format) {
  await typeQuery(text);
  await run(await driver().findElement(By.css(".cm-content")));
  await driver().wait(until.elementLocated(byText("button", "Export")), WAIT_MS).click();
  await driver().findElement(byText("button", "Export all rows to file…")).click();
  const dialog = await driver().wait(until.elementLocated(By.xpath('//*[@role="dialog"][.//h2[normalize-space(.)="Export all rows to file"]]')), WAIT_MS);
  await driver().executeScript(
    `const s = arguments[0]; s.value = arguments[1]; s.dispatchEvent(new Event("change", { bubbles: true }));`,
    await dialog.findElement(By.css('select[aria-label="Format"]')),
    format,
  );
  return dialog;
}

test("a query tab exports JSON Lines through the native save dialog", async (t) => {
  const reason = await missing("execute_query_multi", "export_query_to_file");
  if (reason) return t.skip(reason);
  const file = path.join(app.home, "rows.jsonl");
  const dialog = await exportFrom("SELECT g AS n FROM generate_series(1, 3) g", "jsonl");
  const answered = answerSave(file);
  await dialog.findElement(byTextWithin("button", "Export")).click();
  await answered;
  await driver().wait(until.elementLocated(byText("p", "3 rows written")), WAIT_MS);
  // A PostgreSQL export reads every value as text, as psql prints it.
  assert.equal(fs.readFileSync(file, "utf8"), '{"n":"1"}\n{"n":"2"}\n{"n":"3"}\n');
  await closeDialog(dialog);

  // Progress is sent every 5000 rows: enough rows, slow enough for the count to be seen.
  const slow = path.join(app.home, "slow.csv");
  const slowDialog = await exportFrom("SELECT g, pg_sleep(0.0001) FROM generate_series(1, 8000) g", "csv");
  const slowAnswered = answerSave(slow);
  await slowDialog.findElement(byTextWithin("button", "Export")).click();
  await slowAnswered;
  const seen = new Set();
  await waitFor(async () => {
    for (const rows of await textOf(".export-dialog__rows")) seen.add(rows);
    return (await textOf(".export-dialog__done")).length > 0;
  }, "the slow export to end");
  assert.ok([...seen].some((rows) => rows !== "0 rows"), `rows seen: ${[...seen].join(", ")}`);
  await closeDialog(slowDialog);

  const twoDialog = await exportFrom("SELECT 1; SELECT 2", "json");
  const twoAnswered = answerSave(path.join(app.home, "two.json"));
  await twoDialog.findElement(byTextWithin("button", "Export")).click();
  await twoAnswered;
  await driver().wait(until.elementLocated(byText("p", "Export accepts a single query")), WAIT_MS);
  await closeDialog(twoDialog);
});

test("a select list completes the columns of the table its FROM names, written after it", async () => {
  psql(`DROP TABLE IF EXISTS ${table}_products; CREATE TABLE ${table}_products (id integer, price numeric, title text)`);
  await waitFor(async () => "ok" in (await invoke(driver(), "refresh_connection", { connectionId })), "the connection");
  const content = await typeQuery(`select pri from ${table}_products`);
  // The cursor after "pri", the FROM still to come.
  await content.sendKeys(Key.HOME, ...Array(10).fill(Key.ARROW_RIGHT));
  const offered = () => textOf(".cm-tooltip-autocomplete li .cm-completionLabel");
  // The first answer may come before the table's columns are read; asking again shows them.
  await waitFor(async () => {
    if ((await offered()).includes("price")) return true;
    await content.sendKeys(Key.chord(Key.CONTROL, Key.SPACE));
    return false;
  }, "price among the completions");
  assert.equal((await offered())[0], "price", "the column comes first");
  await content.sendKeys(Key.ENTER);
  await waitFor(async () => (await content.getText()) === `select price from ${table}_products`, "the completed column");
  psql(`DROP TABLE IF EXISTS ${table}_products`);
});
