// The grid's files and its queue in the real window: exports written through the native save
// dialog and read back (byte for byte, with openpyxl, through the mariadb client), an import
// committed, and changes staged on one database kept while another is open.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { startApp, waitFor, waitForAppRoot } from "../harness.mjs";
import { WAIT_MS, pg, maria, mariadb, ok as okOn, psql as psqlIn, fileDialogAnswerer, savedConnection, toastTexts as toastTextsOn } from "../support/workspace.mjs";

const DATABASE = "queue_e2e";
// Debian's interpreter, where python3-openpyxl is installed.
const PYTHON = "/usr/bin/python3";
let app;
let answerNextDialog;

const psql = (sql, database = DATABASE) => psqlIn(database, sql).trim();

// Three rows whose cells need every rule of the CSV writer: a formula, a number as text and
// as number, quotes, a comma, a line break, JSON, NULL and a character beyond ASCII.
const FIXTURE = `
CREATE TABLE items (id integer PRIMARY KEY, name text, price numeric, doc jsonb, note text);
INSERT INTO items VALUES
  (1, 'café', 1.50, '{"a": 1}', NULL),
  (2, '=SUM(A1)', -5, '[1, 2]', 'a,b'),
  (3, 'say "hi"', 0, NULL, E'two\\nlines');
CREATE TABLE imported (id integer PRIMARY KEY, label text, code text, qty integer DEFAULT 7);
CREATE TABLE notes (id serial PRIMARY KEY, body text NOT NULL DEFAULT 'from the default');
`;

// The rows as the grid lists them: id descending by its default sort; a document as the server
// writes it.
const EXPECTED_CSV =
  "id,name,price,doc,note\n" +
  '3,"say ""hi""",0,,"two\nlines"\n' +
  `2,'=SUM(A1),'-5,"[1, 2]","a,b"\n` +
  '1,café,1.50,"{""a"": 1}",';

const EVIL = "x\\'); DROP TABLE t; --";

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  assert.ok(maria.port && maria.password, "MYSQL_* must come from scripts/test-services");
  psql(`DROP DATABASE IF EXISTS ${DATABASE}`, "postgres");
  psql(`CREATE DATABASE ${DATABASE}`, "postgres");
  psql(FIXTURE);
  mariadb("DROP TABLE IF EXISTS t");
  mariadb("CREATE TABLE t (id int PRIMARY KEY, body text)");
  mariadb(`INSERT INTO t VALUES (1, X'${Buffer.from(EVIL).toString("hex")}')`);
  app = await startApp();
  answerNextDialog = fileDialogAnswerer(app.home);
  await saveConnection({ name: "Queue PG", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: DATABASE }, pg.password);
  await saveConnection(
    { name: "Queue MariaDB", db_type: "mariadb", host: maria.host, port: maria.port, username: maria.user, database: maria.database },
    maria.password,
  );
});
after(async () => {
  await app?.stop();
});

const driver = () => app.driver;
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);

const ok = (cmd, args) => okOn(driver(), cmd, args);

const toastTexts = () => toastTextsOn(driver());

async function toast(text) {
  await waitFor(async () => (await toastTexts()).includes(text), `the notification "${text}"`);
}

async function range(expected) {
  await waitFor(async () => {
    const found = await driver().findElements(By.css(".grid-toolbar__range"));
    return found.length > 0 && (await found[0].getAttribute("textContent")) === expected;
  }, `the range ${expected}`);
}

const cell = (row, col) => find(By.css(`.grid-body [data-row="${row}"][data-col="${col}"]`));

const saveConnection = (input, password) => savedConnection(driver(), input, password);

// From the home view as it is: a reload would forget the staged changes.
async function openCard(name) {
  await (await find(By.css(`.home-card[aria-label="${name}"]`))).click();
  await find(By.css(".viewer"));
}

async function openConnection(name) {
  await driver().navigate().refresh();
  await waitForAppRoot(driver());
  await openCard(name);
}

async function leaveConnection() {
  await (await find(By.css(`.viewer-rail button[aria-label="Home"]`))).click();
  await find(By.css(".home"));
}

async function openTable(name) {
  await (await find(By.css(`.viewer-tables__item[title="${name}"]`))).click();
  await find(By.xpath(`//*[@role="tab"][@aria-selected="true"][.//*[normalize-space(.)="${name}"]]`));
}

async function exportAs(label, file, rows) {
  await (await find(byText("button", "Export"))).click();
  const answered = answerNextDialog("save", file);
  await (await find(byText("button", label))).click();
  assert.equal(await answered, 0, "the save dialog was answered");
  await toast(`Exported ${rows} ${rows === 1 ? "row" : "rows"} as ${label}`);
}

// The default sort (id descending) has been applied and its page is shown.
async function idFirst() {
  await waitFor(async () => {
    const loading = await driver().findElements(By.css(".grid-toolbar--loading"));
    return loading.length === 0 && (await (await cell(0, 0)).getAttribute("textContent")) === "3";
  }, "id descending");
}

async function commitAll() {
  const commitButton = By.xpath(`//button[starts-with(normalize-space(.),"Commit All")]`);
  if ((await driver().findElements(commitButton)).length === 0) {
    await driver().findElement(By.css('button[aria-label="Changes queue"]')).click();
  }
  await (await find(commitButton)).click();
}

test("CSV and Excel exports of a PostgreSQL page go through the save dialog", async () => {
  await openConnection("Queue PG");
  await openTable("items");
  await range("1-3 of 3");
  await idFirst();

  const csv = path.join(app.home, "items-export.csv");
  await exportAs("CSV", csv, 3);
  assert.deepEqual(fs.readFileSync(csv), Buffer.from(EXPECTED_CSV, "utf8"));

  const xlsx = path.join(app.home, "items-export.xlsx");
  await exportAs("Excel", xlsx, 3);
  const read = execFileSync(
    PYTHON,
    [
      "-c",
      `import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
print(json.dumps({"sheets": book.sheetnames,
                  "rows": [[c.value for c in row] for row in sheet.iter_rows()],
                  "widths": [sheet.column_dimensions[l].width for l in "ABCDE"]}))`,
      xlsx,
    ],
    { encoding: "utf8" },
  );
  assert.deepEqual(JSON.parse(read), {
    sheets: ["Sheet1"],
    rows: [
      ["id", "name", "price", "doc", "note"],
      ["3", 'say "hi"', "0", "", "two\nlines"],
      ["2", "=SUM(A1)", "-5", "[1, 2]", "a,b"],
      ["1", "café", "1.50", '{"a": 1}', ""],
    ],
    widths: [8, 8, 8, 8, 8],
  });
});

test("changes staged on PostgreSQL wait while the SQLite demo is open, then commit there", async () => {
  await openConnection("Queue PG");
  await openTable("notes");
  await range("1-0 of 0");
  // A row of defaults: nothing to type, and only the database fills it.
  await (await find(byText("button", "Insert row"))).click();
  await leaveConnection();

  await openCard("Marovent Demo (SQLite)");
  await openTable("page_views");
  await commitAll();
  await toast("1 change(s) kept: Queue PG (queue_e2e) is not open");
  const card = await find(By.css(".change-card--pending"));
  assert.match(await card.getAttribute("textContent"), /Waits for Queue PG \(queue_e2e\)/);
  assert.equal(psql("SELECT count(*) FROM notes"), "0");
  await leaveConnection();

  await openCard("Queue PG");
  // A commit finds the connection open only once it is connected: its explorer lists the table.
  await find(By.css('.viewer-tables__item[title="notes"]'));
  await commitAll();
  await toast("1 change(s) committed");
  assert.equal(psql("SELECT id || ' ' || body FROM notes"), "1 from the default");
});

test("the SQL export of a MariaDB row holding quotes and a backslash runs back as data", async () => {
  await openConnection("Queue MariaDB");
  await openTable("t");
  await range("1-1 of 1");
  const file = path.join(app.home, "t-export.sql");
  await exportAs("SQL", file, 1);

  mariadb("DELETE FROM t");
  mariadb(null, fs.readFileSync(file, "utf8"));
  assert.equal(mariadb("SELECT HEX(body) FROM t WHERE id = 1"), Buffer.from(EVIL).toString("hex").toUpperCase());
  await leaveConnection();
});

test(
  "a CSV file is previewed, staged and committed into a PostgreSQL table",
  async () => {
    const file = path.join(app.home, "to-import.csv");
    fs.writeFileSync(file, "id,label,code\n1,first,007\n2,second,\n");
    await openConnection("Queue PG");
    await openTable("imported");
    const row = await find(By.css('.viewer-row[data-table="imported"]'));
    await driver().actions().move({ origin: row }).perform();
    await row.findElement(By.css('button[aria-label="Table options"]')).click();
    const answered = answerNextDialog("open", file);
    await (await find(By.xpath('//*[@role="menuitem"][normalize-space(.)="Import data (CSV/JSON)"]'))).click();
    const dialog = await find(By.css('[role="dialog"]'));
    await (await dialog.findElement(byText("button", "Choose file"))).click();
    assert.equal(await answered, 0, "the open dialog was answered");
    await waitFor(async () => /Preview \(2 rows × 3 columns\)/.test(await dialog.getText()), "the preview");
    await (await dialog.findElement(byText("button", "Stage import"))).click();
    await commitAll();
    await toast("1 change(s) committed");
    assert.equal(psql("SELECT string_agg(id || ':' || label || ':' || coalesce(code, '-') || ':' || qty, ',' ORDER BY id) FROM imported"), "1:first:007:7,2:second:-:7");
  },
);
