// The tools view in the real window: backups, restores and syncs of PostgreSQL and MariaDB run
// by the client tools against the test servers, read back with psql, pg_restore and mariadb;
// the native dialogs answered as a user would; a job's end reported wherever the user is.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { invoke, searchPathWithout, startApp, waitFor } from "../harness.mjs";
import {
  WAIT_MS,
  choose,
  fileDialogAnswerer,
  maria,
  mariadb,
  ok,
  openWorkspace,
  pg,
  psql,
  savedConnection,
  toastTexts,
} from "../support/workspace.mjs";

const ROWS = "1|one\n2|two\n3|three";
const PG_FIXTURE = `CREATE TABLE items (id integer PRIMARY KEY, label text);
INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, 'three');`;
const TGT_FIXTURE = `CREATE TABLE items (id integer PRIMARY KEY, label text);
INSERT INTO items VALUES (99, 'target only');`;

let app;
let answerDialog;

function freshPgDatabases() {
  psql("postgres", "DROP DATABASE IF EXISTS src WITH (FORCE); DROP DATABASE IF EXISTS tgt WITH (FORCE);");
  psql("postgres", "CREATE DATABASE src; CREATE DATABASE tgt;");
  psql("src", PG_FIXTURE);
  psql("tgt", TGT_FIXTURE);
}

function freshMariaDatabases() {
  mariadb("DROP DATABASE IF EXISTS src; DROP DATABASE IF EXISTS tgt; CREATE DATABASE src; CREATE DATABASE tgt;");
  mariadb(null, PG_FIXTURE, "src");
  mariadb(null, TGT_FIXTURE, "tgt");
}

const pgRows = (database) => psql(database, "SELECT id, label FROM items ORDER BY id").trim();
const mariaRows = (database) => mariadb("SELECT id, label FROM items ORDER BY id", undefined, database).replaceAll("\t", "|");

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  assert.ok(maria.port && maria.password, "MYSQL_* must come from scripts/test-services");
  freshPgDatabases();
  freshMariaDatabases();
  app = await startApp();
  answerDialog = fileDialogAnswerer(app.home);
  const pgConnection = (name, database) =>
    savedConnection(app.driver, { name, db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database }, pg.password);
  const mariaConnection = (name, database) =>
    savedConnection(app.driver, { name, db_type: "mariadb", host: maria.host, port: maria.port, username: maria.user, database }, maria.password);
  await pgConnection("Tools PG src", "src");
  await pgConnection("Tools PG tgt", "tgt");
  await mariaConnection("Tools Maria src", "src");
  await mariaConnection("Tools Maria tgt", "tgt");
});
after(async () => {
  await app?.stop();
  psql("postgres", "DROP DATABASE IF EXISTS src WITH (FORCE); DROP DATABASE IF EXISTS tgt WITH (FORCE);");
  mariadb("DROP DATABASE IF EXISTS src; DROP DATABASE IF EXISTS tgt;");
});

const driver = () => app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const button = (text) => By.xpath(`//button[normalize-space(.)="${text}"]`);
const field = (label) => By.xpath(`//label[normalize-space(.)="${label}"]/following-sibling::*//input | //label[normalize-space(.)="${label}"]/following-sibling::input`);

async function openTools(connection, operation = "Backup") {
  await openWorkspace(driver(), connection);
  await (await find(By.css('.viewer-rail button[aria-label="Tools"]'))).click();
  await (await find(By.css(`[role="radiogroup"][aria-label="Operation"] [role="radio"]`))).isDisplayed();
  await (await find(By.xpath(`//*[@role="radio"][normalize-space(.)="${operation}"]`))).click();
}

async function toast(text) {
  let seen = [];
  await waitFor(async () => {
    seen = await toastTexts(driver());
    return seen.includes(text);
  }, `the notification "${text}" (seen: ${JSON.stringify(seen)})`);
}

/** Fills the form's path field through its native dialog. */
async function browse(mode, file, label) {
  const answered = answerDialog(mode, file);
  await (await find(By.css('button[aria-label="Browse for file"]'))).click();
  assert.equal(await answered, 0, "the file dialog was answered");
  await waitFor(async () => (await (await find(field(label))).getAttribute("value")) === file, `${label} to read ${file}`);
}

async function confirmOverwrite() {
  await (await find(By.xpath('//label[contains(@class, "tools-confirm")]//input'))).click();
}

async function start(label) {
  const start = await find(button(label));
  await driver().wait(until.elementIsEnabled(start), WAIT_MS);
  await start.click();
}

const labels = () =>
  driver().executeScript(`return [...document.querySelectorAll(".tools-form label")].map((l) => l.textContent.trim());`);

describe("PostgreSQL", () => {
  const archive = () => path.join(app.home, "src.dump");

  test("a Custom Archive backup lands at the chosen path, and pg_restore reads it", async () => {
    await openTools("Tools PG src");
    await browse("save", archive(), "Output File");
    await start("Start Backup");
    await toast("Backup completed successfully");
    const listing = execFileSync("pg_restore", ["--list", archive()]).toString();
    assert.match(listing, /TABLE public items/);
  });

  test("a clean restore into tgt, once confirmed, gives src's rows", async () => {
    await openTools("Tools PG tgt", "Restore");
    await browse("open", archive(), "Backup File");
    const restore = await find(button("Start Restore"));
    assert.equal(await restore.isEnabled(), false, "waits for the confirmation");
    await confirmOverwrite();
    await start("Start Restore");
    await toast("Restore completed successfully");
    assert.equal(pgRows("tgt"), ROWS);
  });

  test("a truncated archive fails the restore and leaves tgt as it was", async () => {
    psql("tgt", "INSERT INTO items VALUES (100, 'kept')");
    const before = pgRows("tgt");
    const whole = fs.readFileSync(archive());
    const cut = path.join(app.home, "cut.dump");
    fs.writeFileSync(cut, whole.subarray(0, Math.floor(whole.length * 0.6)));
    await openTools("Tools PG tgt", "Restore");
    await browse("open", cut, "Backup File");
    await confirmOverwrite();
    await start("Start Restore");
    await waitFor(async () => (await toastTexts(driver())).some((t) => t.startsWith("Restore failed: ")), "the failure");
    assert.equal(await (await find(By.css(".tools-progress__status"))).getText(), "Failed");
    assert.equal(pgRows("tgt"), before);
  });

  test("the plain format disables Clean", async () => {
    await openTools("Tools PG tgt", "Restore");
    const format = await choose(driver(), "Format", "plain");
    assert.ok(format);
    const clean = await find(By.xpath('//label[contains(@class, "tools-check")][.//span[normalize-space(.)="Clean"]]//input'));
    assert.equal(await clean.isEnabled(), false);
    await find(By.xpath(`//*[contains(normalize-space(.), "Plain SQL restores run via psql")]`));
  });

  test("DB Sync copies src into tgt; its toast appears in the explorer the user went to", async () => {
    psql("src", "INSERT INTO items VALUES (4, 'four')");
    await openTools("Tools PG src", "DB Sync");
    const ids = Object.fromEntries(
      (await invoke(driver(), "get_connections")).ok.map((c) => [c.name, c.id]),
    );
    await choose(driver(), "Source", ids["Tools PG src"]);
    await choose(driver(), "Target", ids["Tools PG tgt"]);
    await confirmOverwrite();
    await start("Start Sync");
    await (await find(By.css('.viewer-rail button[aria-label="Explorer"]'))).click();
    await toast("Sync completed successfully");
    assert.equal(pgRows("tgt"), `${ROWS}\n4|four`);
  });
});

describe("MariaDB", () => {
  const dump = () => path.join(app.home, "maria.sql");

  test("a backup of src, without schema or clean controls", async () => {
    await openTools("Tools Maria src");
    await find(button("Start Backup"));
    const shown = await labels();
    assert.ok(!shown.includes("Schema (optional)"), `no schema choice: ${JSON.stringify(shown)}`);
    await browse("save", dump(), "Output File");
    await start("Start Backup");
    await toast("Backup completed successfully");
    assert.match(fs.readFileSync(dump(), "utf8"), /INSERT INTO `items`/);
  });

  test("a restore into tgt gives src's rows", async () => {
    await openTools("Tools Maria tgt", "Restore");
    await find(button("Start Restore"));
    const shown = await labels();
    assert.ok(!shown.some((l) => l.startsWith("Clean")) && !shown.includes("Schema (optional)"), JSON.stringify(shown));
    await browse("open", dump(), "Backup File");
    await confirmOverwrite();
    await start("Start Restore");
    await toast("Restore completed successfully");
    assert.equal(mariaRows("tgt"), ROWS);
  });

  test("DB Sync copies src into tgt", async () => {
    mariadb("INSERT INTO items VALUES (5, 'five')", undefined, "src");
    await openTools("Tools Maria src", "DB Sync");
    const ids = Object.fromEntries((await invoke(driver(), "get_connections")).ok.map((c) => [c.name, c.id]));
    await choose(driver(), "Source", ids["Tools Maria src"]);
    await choose(driver(), "Target", ids["Tools Maria tgt"]);
    await confirmOverwrite();
    await start("Start Sync");
    await toast("Sync completed successfully");
    assert.equal(mariaRows("tgt"), `${ROWS}\n5|five`);
  });
});

test("without the MariaDB tools on the search path: the notice and the mariadb-client hint", async () => {
  const bare = await startApp({ environment: (home) => ({ PATH: searchPathWithout(home, /^(mariadb|mysql)/) }) });
  try {
    await savedConnection(
      bare.driver,
      { name: "Bare Maria", db_type: "mariadb", host: maria.host, port: maria.port, username: maria.user, database: "src" },
      maria.password,
    );
    await openWorkspace(bare.driver, "Bare Maria");
    await bare.driver.wait(until.elementLocated(By.css('.viewer-rail button[aria-label="Tools"]')), WAIT_MS).click();
    const notice = await bare.driver.wait(until.elementLocated(By.css(".tools-notice")), WAIT_MS);
    assert.match(await notice.getText(), /mysqldump not found/);
    assert.match(await notice.getText(), /sudo apt install mariadb-client {2}# Debian\/Ubuntu/);
  } finally {
    await bare.stop();
  }
});

describe("SQLite demo", () => {
  const DEMO = "Marovent Demo (SQLite)";
  const sqlite = (file, sql) => execFileSync("sqlite3", [file, sql]).toString().trim();
  const demoFile = () => path.join(app.dataDir, "demo.db");
  const dump = () => path.join(app.home, "demo-dump.sql");
  const copy = () => path.join(app.home, "demo-copy.db");
  const synced = () => path.join(app.home, "demo-synced.db");
  // What a database holds: its user objects and each table's row count.
  const contents = (file) => {
    const tables = sqlite(file, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name").split("\n");
    return tables.map((t) => `${t}:${sqlite(file, `SELECT count(*) FROM "${t}"`)}`);
  };

  before(async () => {
    sqlite(copy(), "CREATE TABLE leftover (id integer PRIMARY KEY); INSERT INTO leftover VALUES (1);");
    const file = (name, host) => ok(app.driver, "create_connection", { input: { name, db_type: "sqlite", host, tag_ids: [] } });
    await file("Demo copy", copy());
    await file("Demo synced", synced());
  });

  test("a backup shows only Output File and writes the dump", async () => {
    await openTools(DEMO);
    await find(button("Start Backup"));
    assert.deepEqual(await labels(), ["Output File"]);
    await browse("save", dump(), "Output File");
    await start("Start Backup");
    await toast("Backup completed successfully");
    assert.match(fs.readFileSync(dump(), "utf8"), /CREATE TABLE/);
  });

  test("a clean restore into a copy gives the demo's tables and rows, and nothing else", async () => {
    await openTools("Demo copy", "Restore");
    await browse("open", dump(), "Backup File");
    const clean = await find(By.xpath('//label[contains(@class, "tools-check")][.//span[normalize-space(.)="Clean"]]//input'));
    assert.equal(await clean.isSelected(), true, "Clean is on by default");
    await confirmOverwrite();
    await start("Start Restore");
    await toast("Restore completed successfully");
    assert.deepEqual(contents(copy()), contents(demoFile()));
  });

  test("DB Sync copies the demo into another file", async () => {
    await openTools(DEMO, "DB Sync");
    const ids = Object.fromEntries((await invoke(driver(), "get_connections")).ok.map((c) => [c.name, c.id]));
    await choose(driver(), "Source", ids[DEMO]);
    await choose(driver(), "Target", ids["Demo synced"]);
    await confirmOverwrite();
    await start("Start Sync");
    await toast("Sync completed successfully");
    assert.deepEqual(contents(synced()), contents(demoFile()));
  });
});
