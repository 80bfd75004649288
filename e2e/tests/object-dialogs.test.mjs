// The explorer's schema menu and the table menu's maintenance and delete dialogs in the real window
// against the real PostgreSQL: each dialog's command checked with psql, its refusals shown in the
// dialog, and the focus held by the dialog while it is open.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { waitFor } from "../harness.mjs";
import {
  WAIT_MS,
  choose,
  clickSettled,
  focusStaysInDialog,
  listedTables,
  menuEntry,
  openWorkspace,
  psql,
  queuedChanges,
  toastTexts,
  withPgFixture,
} from "../support/workspace.mjs";


const fixture = withPgFixture({
  prefix: "e2e_dialogs",
  connection: "Dialogs PG",
  sql: `CREATE TABLE public.big (id integer PRIMARY KEY, body text);
     INSERT INTO public.big SELECT g, md5(g::text) FROM generate_series(1, 1000) g;
     CREATE TABLE public.gone (id integer PRIMARY KEY);
     CREATE TABLE public.t (id integer PRIMARY KEY);
     CREATE VIEW public.t_view AS SELECT id FROM public.t;
     CREATE SCHEMA "Full";
     CREATE TABLE "Full".kept (id integer);
     CREATE SCHEMA hollow;`,
});
const db = fixture.db;

const driver = () => fixture.app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
const dialogButton = (text) => By.xpath(`//*[@role="dialog"]//button[normalize-space(.)="${text}"]`);
const dialogTitles = () =>
  driver().executeScript(`return [...document.querySelectorAll('[role="dialog"] .modal__title')].map((e) => e.textContent);`);
const noDialog = (what) =>
  waitFor(async () => (await driver().executeScript(`return document.querySelectorAll('[role="dialog"]').length;`)) === 0, what);
const schemaExists = (name) => psql(db, `SELECT count(*) FROM pg_namespace WHERE nspname = '${name}';`) === "1\n";
const errorLine = () => find(By.css('[role="dialog"] [role="alert"]'));

async function explorer(schema = "public") {
  await openWorkspace(driver(), "Dialogs PG");
  await choose(driver(), "Select schema", schema);
  if (schema === "public") await waitFor(async () => (await listedTables(driver())).includes("big"), "the tables of public");
}

/** Types into the open dialog's one field, the way the keyboard does. */
async function typeInDialog(placeholder, text) {
  const field = await find(By.css(`[role="dialog"] input[placeholder="${placeholder}"]`));
  await field.sendKeys(Key.chord(Key.CONTROL, "a"));
  await field.sendKeys(Key.BACK_SPACE);
  if (text !== "") await field.sendKeys(text);
  await waitFor(async () => (await field.getAttribute("value")) === text, `${text} typed`);
}

async function schemaMenu(entry) {
  await clickSettled(driver(), By.css('button[aria-label="Schema menu"]'));
  await clickSettled(driver(), By.xpath(`//*[@role="menuitem"][normalize-space(.)="${entry}"]`));
}

test("New schema: an empty name is refused in the dialog, Mixed Case is created, then renamed", async () => {
  await explorer();
  await clickSettled(driver(), By.css('button[aria-label="New schema"]'));
  await find(byText("p", "Create a new schema in the current database."));
  // The field has the focus at once, and Tab keeps it inside the dialog.
  await waitFor(async () => (await driver().switchTo().activeElement().getAttribute("placeholder")) === "Schema name", "the field's focus");
  assert.ok(await focusStaysInDialog(driver()), "the focus stays in New Schema");
  await (await find(dialogButton("Create"))).click();
  assert.equal(await (await errorLine()).getText(), "Name must not be empty");
  await typeInDialog("Schema name", "Mixed Case");
  await (await find(dialogButton("Create"))).click();
  await noDialog("New Schema to close");
  assert.ok(schemaExists("Mixed Case"), "psql finds Mixed Case");

  // The explorer was refreshed: the new schema is offered.
  await choose(driver(), "Select schema", "Mixed Case");
  await schemaMenu("Rename");
  assert.deepEqual(await dialogTitles(), ["Rename Mixed Case"]);
  await typeInDialog("New name", "Renamed Case");
  await driver().actions().sendKeys(Key.ENTER).perform();
  await noDialog("the rename to close");
  assert.ok(schemaExists("Renamed Case") && !schemaExists("Mixed Case"), "psql finds the new name only");
});

test("Drop of a schema with a table: one dialog listing it; Escape closes it, back on the menu button; the exact name drops it and a toast tells", async () => {
  await explorer("Full");
  await schemaMenu("Drop");
  await waitFor(async () => (await dialogTitles()).length === 1, "the dialog");
  assert.deepEqual(await dialogTitles(), ["Drop Schema: Full"]);
  assert.match(await (await find(By.css('[role="dialog"]'))).getText(), /kept \(table\)/);
  await driver().actions().sendKeys(Key.ESCAPE).perform();
  await noDialog("one Escape to close it");
  assert.equal(await driver().switchTo().activeElement().getAttribute("aria-label"), "Schema menu");

  await schemaMenu("Drop");
  await waitFor(async () => (await dialogTitles()).length === 1, "the dialog again");
  assert.ok(await focusStaysInDialog(driver()), "the focus stays in the confirmation");
  await typeInDialog("Type the schema name", "full");
  await (await find(dialogButton("Drop Schema"))).click();
  assert.equal(await (await errorLine()).getText(), "Name does not match");
  assert.ok(schemaExists("Full"), "nothing was dropped");
  await typeInDialog("Type the schema name", "Full");
  await (await find(dialogButton("Drop Schema"))).click();
  await noDialog("the dialog to close");
  await waitFor(async () => (await toastTexts(driver())).includes("Schema Full dropped"), "the toast");
  assert.ok(!schemaExists("Full"), "psql no longer finds Full");
  assert.equal(psql(db, `SELECT count(*) FROM pg_class WHERE relname = 'kept';`), "0\n");
});

test("Drop of an empty schema needs no typing", async () => {
  await explorer("hollow");
  await schemaMenu("Drop");
  await find(byText("p", "No dependencies — drop this empty schema?"));
  assert.equal((await driver().findElements(By.css('[role="dialog"] input[placeholder="Type the schema name"]'))).length, 0);
  await (await find(dialogButton("Drop Schema"))).click();
  await noDialog("the drop to close");
  assert.ok(!schemaExists("hollow"), "psql no longer finds hollow");
});

test("VACUUM reports Maintenance Complete and its notification; REINDEX of a table dropped meanwhile fails with the server's text", async () => {
  await explorer();
  await menuEntry(driver(), "big", "VACUUM");
  await find(byText("p", "VACUUM blocks concurrent DDL only on this table."));
  assert.deepEqual(await dialogTitles(), ["Vacuum: public.big"]);
  assert.ok(await focusStaysInDialog(driver(), 3), "the focus stays in the maintenance dialog");
  await (await find(dialogButton("Vacuum"))).click();
  await waitFor(async () => (await dialogTitles()).includes("Maintenance Complete"), "the vacuum to finish");
  const done = await (await find(By.css(".maintenance-dialog__done"))).getText();
  assert.match(done, / · \d+ms$/);
  await waitFor(async () => (await toastTexts(driver())).includes(done), "the success notification");
  await (await find(dialogButton("Close"))).click();
  await noDialog("the dialog to close");

  await menuEntry(driver(), "gone", "REINDEX");
  await find(byText("p", "REINDEX takes an ACCESS EXCLUSIVE lock — blocks reads and writes on this table until complete."));
  psql(db, `DROP TABLE public.gone;`);
  await (await find(dialogButton("Reindex"))).click();
  await waitFor(async () => (await dialogTitles()).includes("Maintenance Failed"), "the reindex to fail");
  const failed = await (await find(By.css(".maintenance-dialog__failed"))).getText();
  assert.match(failed, /gone.* does not exist · 0ms$/);
  await waitFor(async () => (await toastTexts(driver())).includes(failed.replace(/ · 0ms$/, "")), "the error notification");
  // The failure can be closed like any result.
  await (await find(dialogButton("Close"))).click();
  await noDialog("the failed dialog to close");
});

test("Delete Table on a table with a view: the confirmation over its dependencies; cancelled, the dependencies dialog takes the keyboard; its Proceed and Cancel close it, staging nothing", async () => {
  await explorer();
  const confirmationButton = (text) =>
    By.xpath(`//*[@role="dialog"][.//*[contains(@class,"modal__title")][.="Delete Table: t"]]//button[normalize-space(.)="${text}"]`);
  const isCheckbox = async () => (await driver().switchTo().activeElement().getAttribute("type")) === "checkbox";
  const bothDialogs = async () => {
    await menuEntry(driver(), "t", "Delete Table");
    await waitFor(async () => (await dialogTitles()).length === 2, "both dialogs");
    assert.deepEqual(await dialogTitles(), ["Dependencies", "Delete Table: t"]);
  };
  const confirmationGone = () =>
    waitFor(async () => JSON.stringify(await dialogTitles()) === '["Dependencies"]', "the confirmation alone to close");

  // Each round: how the confirmation is cancelled, then the dependencies dialog's button pressed.
  const leaveConfirmation = {
    Escape: () => driver().actions().sendKeys(Key.ESCAPE).perform(),
    Cancel: () => clickSettled(driver(), confirmationButton("Cancel")),
  };
  for (const [left, button] of [
    ["Escape", "Cancel"],
    ["Cancel", "Proceed"],
  ]) {
    await bothDialogs();
    assert.match(await (await find(By.css('[role="dialog"]'))).getText(), /t_view \(/);
    assert.ok(await focusStaysInDialog(driver()), "the focus stays in the confirmation");
    await leaveConfirmation[left]();
    await confirmationGone();
    // The keyboard reaches the dialog left open: the focus is in it, Tab keeps it there, Space ticks the box.
    await waitFor(isCheckbox, "the focus on the dependencies' box");
    await driver().actions().sendKeys(Key.SPACE).perform();
    assert.ok(await focusStaysInDialog(driver(), 3), "the focus stays in the dependencies dialog");
    const proceed = await find(dialogButton("Proceed"));
    await waitFor(async () => (await proceed.getAttribute("disabled")) === null, "Proceed to be enabled");
    await clickSettled(driver(), dialogButton(button));
    await noDialog(`${button} to close the dependencies dialog`);
    assert.deepEqual(await queuedChanges(driver(), 0), [], `nothing staged by ${button}`);
  }
  assert.equal(psql(db, `SELECT count(*) FROM pg_class WHERE relname IN ('t', 't_view');`), "2\n", "psql still finds t and its view");
});
