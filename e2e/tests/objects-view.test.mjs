// The objects view in the real window against the real PostgreSQL (and MariaDB, which has none):
// its lists and object tabs, the row menu's Copy DDL, Drop… and Dependencies, a role's detail with
// a grant and a revoke committed and checked with psql, the search palette opened from the
// keyboard, and the hypertables of the TimescaleDB stand-in.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import {
  WAIT_MS,
  choose,
  clickSettled,
  commitAll,
  focusStaysInDialog,
  listedTables,
  maria,
  menuEntry,
  openWorkspace,
  pasteInto,
  pg,
  pressCtrl,
  psql,
  queuedChanges,
  savedConnection,
  toastTexts,
  twoFrames,
} from "../support/workspace.mjs";

const db = `e2e_objects_${process.pid}`;
const hyperDb = `e2e_hyper_${process.pid}`;
// Roles belong to the whole server: unique per run, with capitals and a space to quote.
const group = `Group A ${process.pid}`;
const alice = `Alice ${process.pid}`;
const sqlName = (name) => `"${name.replaceAll('"', '""')}"`;
// f(text)'s definition as the server prints it (the source the view shows): 61 lines.
const longBody = [
  "DECLARE",
  "  x text := $1;",
  "BEGIN",
  ...Array.from({ length: 52 }, (_, i) => `  x := x || '${i}';`),
  "  RETURN x;",
  "END;",
].join("\n");
let app;

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql("postgres", `DROP DATABASE IF EXISTS ${db}; CREATE DATABASE ${db}; DROP DATABASE IF EXISTS ${hyperDb}; CREATE DATABASE ${hyperDb};`);
  psql(
    db,
    `CREATE SCHEMA audit;
     CREATE FUNCTION audit.f(integer) RETURNS integer LANGUAGE sql AS 'SELECT $1';
     CREATE FUNCTION audit.f(text) RETURNS text LANGUAGE plpgsql AS $body$${longBody}$body$;
     CREATE FUNCTION audit.audit_touch() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;
     CREATE TYPE audit.mood AS ENUM ('calm', 'cross');
     CREATE TABLE audit.t (id integer PRIMARY KEY, feeling audit.mood);
     CREATE VIEW audit.audit_t AS SELECT id FROM audit.t;
     CREATE TABLE audit.lines (id integer);
     CREATE TRIGGER audit BEFORE INSERT ON audit.t FOR EACH ROW EXECUTE FUNCTION audit.audit_touch();
     CREATE TRIGGER audit BEFORE INSERT ON audit.lines FOR EACH ROW EXECUTE FUNCTION audit.audit_touch();
     CREATE SEQUENCE audit.counter;
     CREATE ROLE ${sqlName(group)};
     CREATE ROLE ${sqlName(alice)} LOGIN IN ROLE ${sqlName(group)};`,
  );
  assert.equal(psql(db, `SELECT cardinality(string_to_array(pg_get_functiondef('audit.f(text)'::regprocedure), E'\\n'));`), "61\n");
  psql(hyperDb, fs.readFileSync(new URL("../../tests/fixtures/pg/hypertables.sql", import.meta.url), "utf8"));
  app = await startApp();
  const input = { db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user };
  await savedConnection(app.driver, { ...input, name: "Objects PG", database: db }, pg.password);
  await savedConnection(app.driver, { ...input, name: "Hyper PG", database: hyperDb }, pg.password);
  if (maria.host) {
    await savedConnection(
      app.driver,
      { name: "Objects Maria", db_type: "mariadb", host: maria.host, port: maria.port, username: maria.user, database: maria.database },
      maria.password,
    );
  }
});
after(async () => {
  await app?.stop();
  psql("postgres", `DROP DATABASE IF EXISTS ${db} WITH (FORCE); DROP DATABASE IF EXISTS ${hyperDb} WITH (FORCE);`);
  psql("postgres", `DROP ROLE IF EXISTS ${sqlName(alice)}; DROP ROLE IF EXISTS ${sqlName(group)};`);
});

const driver = () => app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
const railButton = (label) => By.css(`nav[aria-label="Workspace"] button[aria-label="${label}"]`);
const rowOf = (name) => By.xpath(`//li[contains(@class,"objects-row")][.//*[contains(@class,"objects-row__name")][normalize-space(.)="${name}"]]`);

/** The names the objects list shows now. */
const listedObjects = () =>
  driver().executeScript(`return [...document.querySelectorAll(".objects-row__name")].map((e) => e.textContent);`);

async function waitForObjects(expected, what) {
  let last;
  await waitFor(async () => {
    last = await listedObjects();
    return JSON.stringify(last) === JSON.stringify(expected);
  }, what).catch((error) => {
    throw new Error(`${error.message} (last listed: ${JSON.stringify(last)})`);
  });
}

/** The workspace of `name` in the objects view, on `schema` and the type `type`. */
async function objectsOf(type, { connection = "Objects PG", schema = "audit" } = {}) {
  await openWorkspace(driver(), connection);
  await clickSettled(driver(), railButton("Objects"));
  await find(By.css('aside[aria-label="Objects"]'));
  if (schema !== null) await choose(driver(), "Select schema", schema);
  await choose(driver(), "Object type", type);
}

/** A row's menu, opened by a right click on the row, and one of its entries. */
async function rowMenu(name, entry) {
  const row = await find(rowOf(name));
  await driver().actions().contextClick(row).perform();
  await clickSettled(driver(), By.xpath(`//*[@role="menu"]//*[@role="menuitem"][normalize-space(.)="${entry}"]`));
}

// A tab shows the object's name; its title tells overloads apart.
const tabLabels = () =>
  driver().executeScript(`return [...document.querySelectorAll('[role="tab"]')].map((t) => t.title || t.textContent.trim());`);

async function waitForTab(label) {
  try {
    await waitFor(async () => (await tabLabels()).includes(label), `the tab ${label}`);
  } catch (error) {
    throw new Error(`${error.message} (tabs: ${JSON.stringify(await tabLabels())})`);
  }
}

/** The list's filter field, opened when it is not (a blank one closes when it loses the focus). */
async function filterField(label) {
  const field = By.css(`input[aria-label="Filter ${label.toLowerCase()}"]`);
  const search = By.css(`button[aria-label="Search ${label}"]`);
  // An empty filter hides itself a moment after it loses the focus; focused, it stays open.
  await waitFor(async () => {
    const shown = await driver().findElements(field);
    if (shown.length === 0) {
      await (await find(search)).click();
      // Pressed again only if the field has not come within a few seconds: the button toggles.
      await driver().wait(until.elementLocated(field), 5000).catch(() => {});
      return false;
    }
    await driver().executeScript(`arguments[0].focus();`, shown[0]);
    return (await driver().findElements(field)).length > 0;
  }, `the filter of ${label} to stay open`);
  return find(field);
}

const dialogCount = () => driver().executeScript(`return document.querySelectorAll('[role="dialog"]').length;`);

/**
 * Opens the view-only dependencies dialog (`open`) twice: it lists a dependent matching
 * `dependent`, speaks of no drop, and its one button, Close, closes it with nothing queued.
 */
async function bothButtonsClose(open, dependent, what) {
  for (let i = 0; i < 2; i++) {
    await open();
    const dialog = await find(By.css('[role="dialog"]'));
    await waitFor(async () => dependent.test(await dialog.getText()), `${what} among the dependents`);
    assert.doesNotMatch(await dialog.getText(), /CASCADE|dropped|Proceed/);
    await (await find(By.xpath(`//*[@role="dialog"]//button[normalize-space(.)="Close"]`))).click();
    await waitFor(async () => (await dialogCount()) === 0, "Close to close the dialog");
  }
  assert.deepEqual(await queuedChanges(driver(), 0), []);
}

test("Objects and Ctrl+K are offered on PostgreSQL and absent on MariaDB", async (t) => {
  await openWorkspace(driver(), "Objects PG");
  await find(railButton("Objects"));
  const rail = await driver().executeScript(
    `return [...document.querySelectorAll('nav[aria-label="Workspace"] button')].map((b) => b.getAttribute("aria-label"));`,
  );
  assert.equal(rail[rail.indexOf("Schema Visualizer") + 1], "Objects");
  await find(By.css(".viewer-explorer"));
  await pressCtrl(driver(), "k");
  const search = await find(By.css('input[aria-label="Search objects"]'));
  // The palette takes the focus as it opens, and Escape closes it.
  await waitFor(async () => (await driver().switchTo().activeElement().getAttribute("aria-label")) === "Search objects", "the focus");
  await search.sendKeys(Key.ESCAPE);
  await waitFor(async () => (await dialogCount()) === 0, "the palette to close");

  if (!maria.host) return t.skip("MYSQL_* not set");
  await openWorkspace(driver(), "Objects Maria");
  await find(railButton("Queries"));
  await find(By.css(".viewer-explorer"));
  assert.equal((await driver().findElements(railButton("Objects"))).length, 0);
  await pressCtrl(driver(), "k");
  await twoFrames(driver());
  assert.equal((await driver().findElements(By.css('input[aria-label="Search objects"]'))).length, 0);
});

test("the two f rows carry their signatures and open tabs of their own; the long source folds and Copy DDL copies f(text)", async () => {
  await objectsOf("functions");
  await waitForObjects(["audit_touch", "f(integer)", "f(text)"], "the functions of audit");
  await find(byText("p", "Open an object from the list, or open a new query tab"));
  await (await find(rowOf("f(integer)"))).findElement(By.css(".objects-row__open")).click();
  await waitForTab("audit.f(integer)");
  await (await find(rowOf("f(text)"))).findElement(By.css(".objects-row__open")).click();
  await waitForTab("audit.f(text)");
  assert.deepEqual((await tabLabels()).filter((l) => l.startsWith("audit.f(")), ["audit.f(integer)", "audit.f(text)"]);

  const lines = () => driver().executeScript(`return document.querySelectorAll(".source-viewer__line").length;`);
  await (await find(byText("button", "Show all 61 lines…"))).click();
  await waitFor(async () => (await lines()) === 61, "all 61 lines");
  await (await find(byText("button", "Collapse"))).click();
  await waitFor(async () => (await lines()) === 60, "60 lines again");

  await rowMenu("f(text)", "Copy DDL");
  await (await find(By.css('button[aria-label="Search Functions"]'))).click();
  const filter = await find(By.css('input[aria-label="Filter functions"]'));
  const pasted = await pasteInto(filter, "CREATE OR REPLACE FUNCTION");
  assert.match(pasted, /CREATE OR REPLACE FUNCTION audit\.f\(text\)/);
});

test("Copy DDL of each audit trigger copies its own table's; of a sequence dropped meanwhile, the server's text, the clipboard kept", async () => {
  await objectsOf("triggers");
  await waitForObjects(["audit", "audit"], "the two audit triggers");
  const pasted = [];
  for (const index of [0, 1]) {
    const row = (await driver().findElements(rowOf("audit")))[index];
    await driver().actions().contextClick(row).perform();
    await clickSettled(driver(), By.xpath(`//*[@role="menu"]//*[@role="menuitem"][normalize-space(.)="Copy DDL"]`));
    const filter = await filterField("Triggers");
    // The copy may still be on its way: pasted again until the clipboard holds a trigger other than the one before.
    let text = "";
    await waitFor(async () => {
      text = await pasteInto(filter, "CREATE TRIGGER audit");
      return text !== pasted[0];
    }, `copy ${index + 1} to arrive`);
    pasted.push(text);
    // The pasted text filters the list: typed away again, the rows come back.
    await filter.sendKeys(Key.chord(Key.CONTROL, "a"));
    await filter.sendKeys(Key.BACK_SPACE);
    await waitForObjects(["audit", "audit"], "both triggers again");
    assert.match(text, /^CREATE TRIGGER audit BEFORE INSERT ON audit\.(t|lines) /);
  }
  assert.deepEqual(pasted.map((text) => text.match(/ ON audit\.(\w+) /)[1]).sort(), ["lines", "t"]);

  psql(db, `CREATE SEQUENCE audit.vanishing;`);
  await objectsOf("sequences");
  await waitForObjects(["counter", "vanishing"], "both sequences");
  psql(db, `DROP SEQUENCE audit.vanishing;`);
  await rowMenu("vanishing", "Copy DDL");
  let told = [];
  await waitFor(
    async () => (told = await toastTexts(driver())).includes("query returned an unexpected number of rows"),
    "the failure told",
  ).catch((error) => {
    throw new Error(`${error.message} (notifications: ${JSON.stringify(told)})`);
  });
  const kept = await pasteInto(await filterField("Sequences"), "CREATE TRIGGER audit");
  assert.equal(kept, pasted[1]);
});

test("Drop… on the sequence: no dependencies, Proceed, the drop queued and committed; psql no longer finds it", async () => {
  await objectsOf("sequences");
  await waitForObjects(["counter"], "the sequence");
  // Reached from the keyboard: the row's "actions" button opens its menu.
  const actions = await (await find(rowOf("counter"))).findElement(By.css('button[aria-label="actions"]'));
  await driver().executeScript(`arguments[0].focus();`, actions);
  await actions.sendKeys(Key.ENTER);
  await clickSettled(driver(), By.xpath(`//*[@role="menuitem"][normalize-space(.)="Drop…"]`));
  await find(byText("p", "No dependencies — safe to drop."));
  assert.ok(await focusStaysInDialog(driver()), "the focus stays in the dependencies dialog");
  await (await find(By.xpath(`//*[@role="dialog"]//button[normalize-space(.)="Proceed"]`))).click();
  await waitFor(async () => (await dialogCount()) === 0, "the dialog to close");
  assert.deepEqual(await queuedChanges(driver(), 1), ["Drop sequence counter"]);
  await commitAll(driver(), 1);
  assert.equal(psql(db, `SELECT count(*) FROM pg_class WHERE relname = 'counter' AND relkind = 'S';`), "0\n");
  await waitForObjects([], "the list to reload");
  await find(byText("p", "No sequences found"));
});

test("Dependencies on the enum lists the table using it; its Close closes the dialog", async () => {
  await objectsOf("enums");
  await waitForObjects(["mood"], "the enum");
  await bothButtonsClose(() => rowMenu("mood", "Dependencies"), /\bt \(/, "the table");
});

test("Dependencies from the keyboard: Enter on the enum's actions button, End, Enter; Escape closes the dialog, back on that button", async () => {
  await objectsOf("enums");
  await waitForObjects(["mood"], "the enum");
  const actions = await (await find(rowOf("mood"))).findElement(By.css(".objects-row__actions"));
  await driver().executeScript("arguments[0].focus();", actions);
  await actions.sendKeys(Key.ENTER);
  const focusedText = () => driver().executeScript("return document.activeElement.textContent.trim();");
  await waitFor(async () => (await focusedText()) === "Create…", "the menu's first item to take the focus");
  await driver().switchTo().activeElement().sendKeys(Key.END);
  await waitFor(async () => (await focusedText()) === "Dependencies", "End to reach Dependencies");
  await driver().switchTo().activeElement().sendKeys(Key.ENTER);
  const dialog = await find(By.css('[role="dialog"]'));
  await waitFor(async () => /\bt \(/.test(await dialog.getText()), "the table among the dependents");
  await driver().switchTo().activeElement().sendKeys(Key.ESCAPE);
  await waitFor(async () => (await dialogCount()) === 0, "Escape to close the dialog");
  await waitFor(async () => driver().executeScript("return document.activeElement === arguments[0];", actions), "the focus on the row's actions button");
});

test("Dependencies on the table t, from the explorer's table menu, lists its view; its Close closes the dialog", async () => {
  await openWorkspace(driver(), "Objects PG");
  await choose(driver(), "Select schema", "audit");
  await waitFor(async () => (await listedTables(driver())).includes("t"), "the tables of audit");
  await bothButtonsClose(() => menuEntry(driver(), "t", "Dependencies"), /\baudit_t \(/, "the view");
  assert.equal(psql(db, `SELECT count(*) FROM pg_class WHERE relname IN ('t', 'audit_t');`), "2\n");
});

test("Alice's detail shows her membership; a GRANT and a REVOKE staged in the editor reach the server", async () => {
  await objectsOf("roles", { schema: null });
  await (await find(rowOf(alice))).findElement(By.css(".objects-row__open")).click();
  await find(byText("span", `${alice} of ${group}`));
  const panel = await find(By.css('section[aria-label="Privileges"]'));
  await panel.findElement(By.css('input[placeholder="Schema"]')).sendKeys("audit");
  await panel.findElement(By.css('input[placeholder="Object name"]')).sendKeys("t");
  const has = () => psql(db, `SELECT has_table_privilege(${sqlName(alice).replaceAll('"', "'")}, 'audit.t', 'SELECT');`);
  for (const [op, held] of [["Grant", "t\n"], ["Revoke", "f\n"]]) {
    await panel.findElement(By.xpath(`.//label[normalize-space(.)="SELECT"]`)).click();
    await panel.findElement(By.xpath(`.//button[normalize-space(.)="${op}"]`)).click();
    assert.deepEqual(await queuedChanges(driver(), 1), [`${op.toUpperCase()} SELECT on table audit.t to ${alice}`]);
    await commitAll(driver(), 1);
    assert.equal(has(), held, `after the ${op}`);
    await waitFor(async () => (await queuedChanges(driver(), 0)).length === 0, "the queue to empty");
  }
});

test("the palette from the keyboard: aud groups its hits, Enter on a TRIGGER hit lists audit's triggers and opens its tab, a VIEW hit opens its tab", async () => {
  await objectsOf("functions");
  await waitForObjects(["audit_touch", "f(integer)", "f(text)"], "the functions of audit");
  await clickSettled(driver(), railButton("Explorer"));
  await find(By.css(".viewer-explorer"));
  await pressCtrl(driver(), "k");
  const search = await find(By.css('input[aria-label="Search objects"]'));
  await search.sendKeys("aud");
  const groups = () =>
    driver().executeScript(`return [...document.querySelectorAll(".object-search__group")].map((g) => g.getAttribute("aria-label"));`);
  await waitFor(async () => (await groups()).includes("VIEW"), "the hits");
  assert.deepEqual(await groups(), ["FUNCTION", "TRIGGER", "VIEW"]);
  assert.ok(await focusStaysInDialog(driver(), 3), "the focus stays in the palette");
  // The first hit is selected; one step down is the first trigger.
  await driver().actions().sendKeys(Key.ARROW_DOWN).perform();
  await waitFor(
    async () =>
      (await driver().executeScript(`return document.querySelector('.object-search__group[aria-label="TRIGGER"] [aria-selected="true"]') !== null;`)),
    "a trigger hit selected",
  );
  await driver().actions().sendKeys(Key.ENTER).perform();
  await waitFor(async () => (await dialogCount()) === 0, "the palette to close");
  await waitFor(async () => (await (await find(By.css('select[aria-label="Object type"]'))).getAttribute("value")) === "triggers", "the triggers");
  assert.equal(await (await find(By.css('select[aria-label="Select schema"]'))).getAttribute("value"), "audit");
  await waitForObjects(["audit", "audit"], "the two audit triggers");
  // The hit names one object: its own tab opens beside the list.
  await waitForTab("audit.audit");

  await clickSettled(driver(), railButton("Explorer"));
  await find(By.css(".viewer-explorer"));
  await pressCtrl(driver(), "k");
  await (await find(By.css('input[aria-label="Search objects"]'))).sendKeys("audit");
  try {
    await waitFor(async () => (await groups()).includes("VIEW"), "the view's hit");
  } catch (error) {
    const shown = await driver().executeScript(
      `const p = document.querySelector('[aria-label="Search objects"][role="dialog"]'); return [p?.textContent, p?.querySelector("input")?.value];`,
    );
    throw new Error(`${error.message} (palette: ${JSON.stringify(shown)})`);
  }
  await clickSettled(driver(), By.xpath(`//*[contains(@class,"object-search__group")][@aria-label="VIEW"]//*[@role="option"]`));
  await waitFor(async () => (await tabLabels()).some((l) => l.includes("audit_t")), "the view's tab");
  assert.equal(await (await find(By.css('select[aria-label="Select schema"]'))).getAttribute("value"), "audit");
  assert.equal(await (await find(railButton("Explorer"))).getAttribute("aria-current"), "page");
  assert.deepEqual(await toastTexts(driver()), []);
});

test("Hypertables follow Extensions on the stand-in and list Sensor Data in public", async () => {
  await objectsOf("hypertables", { connection: "Hyper PG", schema: "public" });
  const labels = await driver().executeScript(`return [...document.querySelectorAll('select[aria-label="Object type"] option')].map((o) => o.textContent);`);
  assert.equal(labels[labels.indexOf("Extensions") + 1], "Hypertables");
  await waitForObjects(["Sensor Data"], "the hypertable of public");
});

/** The field of the open form labelled `label`. */
const formField = (label) =>
  find(By.xpath(`//section[contains(@class,"object-form")]//label[normalize-space(.)="${label}"]`)).then(async (element) =>
    driver().findElement(By.id(await element.getAttribute("for"))),
  );

async function typeInto(label, text) {
  const field = await formField(label);
  await field.sendKeys(Key.chord(Key.CONTROL, "a"));
  await field.sendKeys(Key.BACK_SPACE);
  await field.sendKeys(text);
  let last;
  await waitFor(async () => (last = await field.getAttribute("value")) === text, `${text} in ${label}`).catch(async (error) => {
    throw new Error(`${error.message} (last: ${last}; focus: ${await driver().executeScript("return document.activeElement.outerHTML.slice(0, 200)")})`);
  });
}

/** "Create…" from an audit trigger's row of the list shown, named `name`, on audit.t, staged. */
async function stageTriggerFromRow(name) {
  await rowMenu("audit", "Create…");
  await typeInto("Name", name);
  await typeInto("Table", "t");
  const fn = await formField("Function");
  await waitFor(async () => (await fn.findElements(By.xpath(`.//option[@value="audit.audit_touch"]`))).length > 0, "the trigger functions");
  await driver().executeScript(
    `arguments[0].value = "audit.audit_touch"; arguments[0].dispatchEvent(new Event("change", { bubbles: true }));`,
    fn,
  );
  const stage = await find(By.xpath(`//section[contains(@class,"object-form")]//button[normalize-space(.)="Stage"]`));
  await waitFor(async () => (await stage.getAttribute("disabled")) === null, "Stage to be enabled");
  await stage.click();
}

test("a trigger created from another trigger's row is queued under its own name; the SQL view lists only what waits", async () => {
  await objectsOf("triggers");
  await waitFor(async () => (await listedObjects()).includes("audit"), "the audit triggers");
  await stageTriggerFromRow("auditcopy");
  assert.deepEqual(await queuedChanges(driver(), 1), ["Create auditcopy"]);
  const titles = await driver().executeScript(
    `return [...document.querySelectorAll(".change-card--pending .change-card__title")].map((e) => e.textContent);`,
  );
  assert.deepEqual(titles, ["audit.auditcopy"]);
  await commitAll(driver(), 1);
  assert.equal(psql(db, `SELECT count(*) FROM pg_trigger WHERE tgname = 'auditcopy' AND tgrelid = 'audit.t'::regclass;`), "1\n");

  // Without a reload, the committed change stays in the queue beside the next one.
  await stageTriggerFromRow("auditthird");
  assert.deepEqual(await queuedChanges(driver(), 1), ["Create auditthird"]);
  await (await find(By.xpath(`//section[@aria-label="Pending Changes"]//button[normalize-space(.)="SQL"]`))).click();
  const statements = await driver().executeScript(`return [...document.querySelectorAll(".change-sql pre")].map((e) => e.textContent);`);
  assert.equal(statements.length, 1, `only the pending statement (${JSON.stringify(statements)})`);
  assert.match(statements[0], /CREATE TRIGGER "auditthird"/);
});
