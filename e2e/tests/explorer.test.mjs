// The explorer in the real window against the real PostgreSQL and MariaDB: schemas, a second
// database, the table menu's copy, export and staged drop.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import {
  WAIT_MS,
  choose,
  fileDialogAnswerer,
  listedTables,
  menuEntry as menuEntryOf,
  ok,
  openWorkspace,
  pasteInto,
  pg,
  psql,
  rowSelector,
  savedConnection,
  toastTexts,
  waitForListed,
} from "../support/workspace.mjs";

const shop = `e2e_explorer_${process.pid}`;
const archive = `${shop}_archive`;
// Two databases that each hold a table t, with columns of their own.
const left = `${shop}_left`;
const right = `${shop}_right`;
const DATABASES = [shop, archive, left, right];
// More tables than the explorer draws at once.
const MANY = 400;
let app;
let answerDialog;

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  for (const db of DATABASES) psql("postgres", `DROP DATABASE IF EXISTS ${db}; CREATE DATABASE ${db};`);
  psql(left, `CREATE TABLE t (left_id integer PRIMARY KEY, left_note text); CREATE TABLE slow (id integer);`);
  psql(right, `CREATE TABLE t (right_code text);`);
  psql(
    shop,
    `CREATE TABLE users (id integer PRIMARY KEY, name text);
     CREATE TABLE orders (id integer PRIMARY KEY, user_id integer NOT NULL REFERENCES users(id));
     CREATE TABLE events (id integer PRIMARY KEY, note text);
     INSERT INTO events SELECT g, 'note ' || g FROM generate_series(1, 2500) g;
     CREATE TABLE doomed (id integer);
     CREATE SCHEMA sales;
     CREATE TABLE sales.invoices (id integer PRIMARY KEY);
     CREATE TABLE sales.regions (id integer PRIMARY KEY);
     CREATE SCHEMA kinds;
     CREATE TABLE kinds.measurements (at date NOT NULL, v integer) PARTITION BY RANGE (at);
     CREATE TABLE kinds.m_2020 PARTITION OF kinds.measurements FOR VALUES FROM ('2020-01-01') TO ('2021-01-01');
     INSERT INTO kinds.measurements VALUES ('2020-05-01', 7);
     CREATE MATERIALIZED VIEW kinds.totals AS SELECT count(*) AS n FROM kinds.measurements;
     CREATE SCHEMA many;
     ${Array.from({ length: MANY }, (_, i) => `CREATE TABLE many.m_${String(i).padStart(4, "0")} (id integer);`).join("\n")}`,
  );
  psql(archive, `CREATE TABLE archived_things (id integer);`);
  app = await startApp();
  answerDialog = fileDialogAnswerer(app.home);
});
after(async () => {
  await app?.stop();
  for (const db of DATABASES) psql("postgres", `DROP DATABASE IF EXISTS ${db} WITH (FORCE);`);
});

const driver = () => app.driver;
const PUBLIC_TABLES = ["doomed", "events", "orders", "users"];

async function openShop(name) {
  await savedConnection(
    driver(),
    { name, db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: shop },
    pg.password,
  );
  await openWorkspace(driver(), name);
  await waitForListed(driver(), PUBLIC_TABLES, "public's tables");
}

const menuEntry = (table, entry) => menuEntryOf(driver(), table, entry);

test("the explorer shows public, then sales after the schema choice and Refresh, then the second database", async () => {
  await openShop("Explorer PG");
  const schema = await driver().findElement(By.css('select[aria-label="Select schema"]'));
  assert.equal(await schema.getAttribute("value"), "public");

  await choose(driver(), "Select schema", "sales");
  await waitForListed(driver(), ["invoices", "regions"], "sales' tables");
  await driver().findElement(By.css('button[aria-label="Refresh"]')).click();
  await waitFor(
    async () => (await driver().findElement(By.css('button[aria-label="Refresh"]')).getAttribute("title")) === "Refreshed",
    "the Refresh mark",
  );
  await waitForListed(driver(), ["invoices", "regions"], "sales' tables after Refresh");

  await choose(driver(), "Select database", archive);
  await waitForListed(driver(), ["archived_things"], "the second database's tables");
});

test("a materialized view is listed and opens read-only; a partitioned table is marked, its partition under it", async () => {
  await openShop("Kinds PG");
  await choose(driver(), "Select schema", "kinds");
  await waitForListed(driver(), ["measurements", "m_2020", "totals"], "kinds' relations, the partition under its table");
  const badges = await driver().executeScript(
    `return [...document.querySelectorAll(".viewer-row")].map((row) => [row.dataset.table, row.querySelector(".viewer-row__badge")?.textContent ?? null, row.classList.contains("viewer-row--partition")]);`,
  );
  assert.deepEqual(badges, [
    ["measurements", "Partitioned", false],
    ["m_2020", "Partition", true],
    ["totals", "Mat. View", false],
  ]);
  await driver().findElement(By.css('.viewer-row[data-table="totals"] button[aria-label="Expand"]')).click();
  await waitFor(
    async () =>
      (await driver().executeScript(`return [...document.querySelectorAll('.viewer-row[data-table="totals"] .viewer-column__name')].map((e) => e.textContent);`)).join() === "n",
    "the view's column",
  );
  await driver().findElement(By.css('.viewer-row[data-table="totals"] .viewer-tables__item')).click();
  const expected = psql(shop, "SELECT n FROM kinds.totals").trim();
  const firstCell = () =>
    driver().executeScript(`return document.querySelector('.grid-body [data-row="0"][data-col="0"]')?.textContent ?? null;`);
  await waitFor(async () => (await firstCell()) === expected, "the view's one row");
  const toolbar = await driver().findElement(By.css('[role="toolbar"][aria-label="Table"]'));
  assert.doesNotMatch(await toolbar.getText(), /Insert row/);
});

test("a long list draws only what is in view; End and Home reach its ends, the filter any name", async () => {
  await openShop("Many PG");
  await choose(driver(), "Select schema", "many");
  await waitFor(async () => (await listedTables(driver()))[0] === "m_0000", "the first of many");
  const drawn = await listedTables(driver());
  assert.ok(drawn.length < 100, `${drawn.length} rows drawn of ${MANY}`);

  const focusedTable = () =>
    driver().executeScript(`return document.activeElement?.closest(".viewer-row")?.getAttribute("data-table") ?? null;`);
  await driver().findElement(By.css('.viewer-row[data-table="m_0000"] .viewer-tables__item')).sendKeys(Key.END);
  await waitFor(async () => (await focusedTable()) === `m_${String(MANY - 1).padStart(4, "0")}`, "the last table focused");
  assert.ok((await listedTables(driver())).length < 100);
  await driver().switchTo().activeElement().sendKeys(Key.ENTER);
  await waitFor(
    async () => (await driver().executeScript(`return document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? "";`)).includes("m_0399"),
    "the last table's tab",
  );
  await driver().findElement(By.css('.viewer-row[data-table="m_0399"] .viewer-tables__item')).sendKeys(Key.HOME);
  await waitFor(async () => (await focusedTable()) === "m_0000", "the first table focused again");

  await driver().findElement(By.css('button[aria-label="Search Tables"]')).click();
  const filter = await driver().wait(until.elementLocated(By.css('input[placeholder="Filter tables…"]')), WAIT_MS);
  await filter.sendKeys("m_0250");
  await waitForListed(driver(), ["m_0250"], "the one table the filter names");
  await driver().findElement(By.css('button[aria-label="Clear filter"]')).click();
  await waitFor(async () => (await listedTables(driver()))[0] === "m_0000", "the list from its start after clearing");
});

test("Copy table schema pasted into the filter holds CREATE TABLE", async () => {
  await openShop("Copy PG");
  await menuEntry("users", "Copy table schema");
  await driver().findElement(By.css('button[aria-label="Search Tables"]')).click();
  const filter = await driver().wait(until.elementLocated(By.css('input[placeholder="Filter tables…"]')), WAIT_MS);
  const pasted = await pasteInto(filter, "CREATE TABLE");
  assert.match(pasted, /CREATE TABLE public\.users/);
});

test("Export data (CSV) saves the first 1,000 rows through the save dialog", async () => {
  await openShop("Export PG");
  const file = path.join(app.home, "events.csv");
  const answered = answerDialog("save", file);
  await menuEntry("events", "Export data (CSV)");
  assert.equal(await answered, 0, "the save dialog was answered");
  await waitFor(
    async () => (await toastTexts(driver())).includes("Exported 1000 rows as CSV (first 1000 of 2500)"),
    "the export notification",
  );
  const lines = fs.readFileSync(file, "utf8").trimEnd().split(/\r?\n/);
  assert.equal(lines.length, 1001);
});

test("Delete Table, then Commit: the table is gone, its tab closed and the list refreshed", async () => {
  await openShop("Drop PG");
  await driver().findElement(rowSelector("doomed")).findElement(By.css(".viewer-tables__item")).click();
  await driver().wait(until.elementLocated(By.xpath('//*[@role="tab"][contains(normalize-space(.),"doomed")]')), WAIT_MS);
  await menuEntry("doomed", "Delete Table");
  const dialog = await driver().wait(until.elementLocated(By.css('[role="dialog"]')), WAIT_MS);
  await waitFor(async () => /permanently delete "public"\."doomed"/.test(await dialog.getText()), "the confirmation");
  await dialog.findElement(By.xpath('.//button[normalize-space(.)="Delete Table"]')).click();
  // The queue opens itself with its first entry; the button would close it again.
  const commitButton = By.xpath('//button[starts-with(normalize-space(.),"Commit All")]');
  if ((await driver().findElements(commitButton)).length === 0) {
    await driver().findElement(By.css('button[aria-label="Changes queue"]')).click();
  }
  const commit = await driver().wait(until.elementLocated(commitButton), WAIT_MS);
  await commit.click();
  await waitFor(() => psql(shop, "SELECT to_regclass('public.doomed') IS NULL").trim() === "t", "the table to be dropped");
  await waitForListed(driver(), ["events", "orders", "users"], "the list without the table");
  await waitFor(
    async () => (await driver().findElements(By.xpath('//*[@role="tab"][contains(normalize-space(.),"doomed")]'))).length === 0,
    "its tab to close",
  );
});

test("on MariaDB the explorer lists the databases without the system ones and offers no diagram", async () => {
  const my = {
    host: process.env.MYSQL_HOST,
    port: Number(process.env.MYSQL_PORT),
    user: process.env.MYSQL_USER,
    password: process.env.MYSQL_PASSWORD,
    database: process.env.MYSQL_DATABASE,
  };
  assert.ok(my.host && my.port, "MYSQL_* must come from scripts/test-services");
  // A second database of our own, so that the picker has a choice to show.
  const second = `e2e_explorer_${process.pid}_my`;
  const mariadb = (sql) =>
    execFileSync("mariadb", ["--no-defaults", "-h", "127.0.0.1", "-P", String(my.port), "-u", my.user, "-e", sql], {
      env: { ...process.env, MYSQL_PWD: my.password },
    });
  mariadb(`CREATE DATABASE IF NOT EXISTS ${second}`);
  try {
    await savedConnection(
      driver(),
      { name: "Explorer Maria", db_type: "mariadb", host: my.host, port: my.port, username: my.user, database: my.database },
      my.password,
    );
    await openWorkspace(driver(), "Explorer Maria");
    const picker = await driver().wait(until.elementLocated(By.css('select[aria-label="Select database"]')), WAIT_MS);
    const databases = await driver().executeScript(`return [...arguments[0].options].map((o) => o.value);`, picker);
    assert.ok(databases.includes(my.database) && databases.includes(second), `both databases are listed: ${databases}`);
    for (const system of ["information_schema", "mysql", "performance_schema", "sys"]) {
      assert.ok(!databases.includes(system), `${system} is not listed`);
    }
    await driver().findElement(By.css('.viewer-rail button[aria-label="Explorer"]'));
    assert.equal((await driver().findElements(By.css('.viewer-rail button[aria-label="Schema Visualizer"]'))).length, 0);
  } finally {
    mariadb(`DROP DATABASE IF EXISTS ${second}`);
  }
});

async function openLeft(name) {
  await savedConnection(
    driver(),
    { name, db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: left },
    pg.password,
  );
  await openWorkspace(driver(), name);
  await waitForListed(driver(), ["slow", "t"], "the first database's tables");
}

async function expandedColumns(table) {
  const row = await driver().wait(until.elementLocated(rowSelector(table)), WAIT_MS);
  await row.findElement(By.css('button[aria-label="Expand"]')).click();
  let names = [];
  await waitFor(async () => {
    names = await driver().executeScript(
      `return [...document.querySelectorAll(arguments[0])].map((n) => n.textContent);`,
      `.viewer-row[data-table="${table}"] .viewer-column__name`,
    );
    return names.length > 0;
  }, `${table}'s columns`);
  return names;
}

test("after a database switch the explorer shows the new database's columns of a table of the same name", async () => {
  await openLeft("Columns PG");
  assert.deepEqual(await expandedColumns("t"), ["left_id", "left_note"]);
  await choose(driver(), "Select database", right);
  await waitForListed(driver(), ["t"], "the second database's tables");
  assert.deepEqual(await expandedColumns("t"), ["right_code"]);
});

test("the database picker is disabled while Commit All runs, so the change reaches the database it was staged on", async () => {
  await openLeft("Commit PG");
  // Another session holds the table, so that the commit waits for it while the picker is looked at.
  const locker = spawn(
    "psql",
    ["-X", "-q", "-h", pg.host, "-p", String(pg.port), "-U", pg.user, "-d", left],
    { env: { ...process.env, PGPASSWORD: pg.password, PGSSLMODE: "disable" }, stdio: ["pipe", "ignore", "ignore"] },
  );
  try {
    locker.stdin.write("BEGIN; LOCK TABLE slow IN ACCESS EXCLUSIVE MODE;\n");
    await waitFor(
      () => psql(left, "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE c.relname = 'slow' AND l.granted").trim() !== "0",
      "the other session's lock",
    );
    // The row's menu as the keyboard opens it: the button shows only under the pointer.
    const row = await driver().wait(until.elementLocated(rowSelector("slow")), WAIT_MS);
    await driver().executeScript(`arguments[0].click();`, await row.findElement(By.css('button[aria-label="Table options"]')));
    await (
      await driver().wait(until.elementLocated(By.xpath('//*[@role="menuitem"][normalize-space(.)="Empty Table"]')), WAIT_MS)
    ).click();
    const dialog = await driver().wait(until.elementLocated(By.css('[role="dialog"]')), WAIT_MS);
    await dialog.findElement(By.xpath('.//button[normalize-space(.)="Empty Table"]')).click();
    const commitButton = By.xpath('//button[starts-with(normalize-space(.),"Commit All")]');
    if ((await driver().findElements(commitButton)).length === 0) {
      await driver().findElement(By.css('button[aria-label="Changes queue"]')).click();
    }
    await (await driver().wait(until.elementLocated(commitButton), WAIT_MS)).click();
    const picker = await driver().findElement(By.css('select[aria-label="Select database"]'));
    await waitFor(async () => !(await picker.isEnabled()), "the picker to be disabled while committing");
    const home = await driver().findElement(By.css('button[aria-label="Home"]'));
    assert.equal(await home.isEnabled(), false);
    locker.stdin.end("COMMIT;\n");
    await waitFor(async () => (await toastTexts(driver())).some((t) => t.includes("1 change(s) committed")), "the commit");
    await waitFor(async () => picker.isEnabled(), "the picker to return");
    assert.equal(await (await driver().findElement(By.css('button[aria-label="Home"]'))).isEnabled(), true);
  } finally {
    locker.kill();
  }
});
