// The object forms in the real window against the real PostgreSQL: the table form's create and
// edit, its stale check and row-level security, and the index and constraint forms of the
// explorer's table menu, each staged, committed and then looked at with psql.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import { WAIT_MS, choose, listedTables, menuEntry, openWorkspace, pg, psql, savedConnection, toastTexts } from "../support/workspace.mjs";

const db = `e2e_forms_${process.pid}`;
let app;

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql("postgres", `DROP DATABASE IF EXISTS ${db}; CREATE DATABASE ${db};`);
  psql(
    db,
    `CREATE TABLE users (id integer PRIMARY KEY, name text);
     CREATE TABLE notes (id integer PRIMARY KEY, body text);
     INSERT INTO notes VALUES (1, 'one'), (2, 'two');
     CREATE TABLE drifting (id integer PRIMARY KEY, body text);
     CREATE TABLE guarded (id integer PRIMARY KEY);`,
  );
  app = await startApp();
  await savedConnection(
    app.driver,
    { name: "Forms PG", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: db },
    pg.password,
  );
});
after(async () => {
  await app?.stop();
  psql("postgres", `DROP DATABASE IF EXISTS ${db} WITH (FORCE);`);
});

const driver = () => app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
const form = () => find(By.css(".object-form"));

async function open() {
  await openWorkspace(driver(), "Forms PG");
  await waitFor(async () => (await listedTables(driver())).includes("notes"), "the tables");
}

async function type(locator, text) {
  const field = await find(locator);
  // One call per step: keys after a chord in the same call are lost.
  await field.sendKeys(Key.chord(Key.CONTROL, "a"));
  await field.sendKeys(Key.BACK_SPACE);
  await field.sendKeys(text);
  await waitFor(async () => (await field.getAttribute("value")) === text, `${text} typed`);
  return field;
}

/** The select that follows a label of that text (the foreign-key panel's fields). */
async function chooseLabelled(label, value) {
  const select = await find(By.xpath(`//label[normalize-space(.)="${label}"]/following-sibling::select`));
  await waitFor(async () => (await select.findElements(By.xpath(`.//option[@value="${value}"]`))).length > 0, `${label} offers ${value}`);
  await driver().executeScript(
    `arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("change", { bubbles: true }));`,
    select,
    value,
  );
}

async function previewText() {
  await (await find(By.xpath(`//*[contains(@class,"object-form__switch")]//button[normalize-space(.)="SQL"]`))).click();
  const content = await find(By.css(".object-form__preview .cm-content"));
  const text = await content.getAttribute("textContent");
  await (await find(By.xpath(`//*[contains(@class,"object-form__switch")]//button[normalize-space(.)="Visual"]`))).click();
  return text;
}

const errorShown = () =>
  driver().executeScript(`return [...document.querySelectorAll(".object-form__error")].map((e) => e.textContent).join(" | ");`);

async function waitForPreview(part) {
  const last = { text: "", error: "" };
  try {
    await waitFor(async () => {
      last.text = await previewText();
      last.error = await errorShown();
      return last.text.includes(part);
    }, `the preview to hold ${part}`);
  } catch (error) {
    throw new Error(`${error.message} (last: ${last.text}; shown error: ${last.error})`);
  }
}

async function enabled(button) {
  await waitFor(async () => (await button.getAttribute("disabled")) === null, "the button to be enabled");
}

/** The descriptions of the queued changes, once `count` of them are there. */
async function queued(count) {
  const toggle = By.css('button[aria-label="Changes queue"]');
  const cards = () => driver().executeScript(`return [...document.querySelectorAll(".change-card")];`);
  if ((await cards()).length === 0 && count > 0) {
    // The queue opens once there is something in it.
    await waitFor(async () => (await driver().findElements(toggle)).length > 0, "the queue button");
    await waitFor(async () => {
      if ((await cards()).length === 0) await (await find(toggle)).click();
      return (await cards()).length >= count;
    }, `${count} queued changes`);
  }
  return driver().executeScript(`return [...document.querySelectorAll(".change-card__subtitle")].map((e) => e.textContent);`);
}

/** Waits for the form to close after staging. */
const closed = () =>
  waitFor(async () => (await driver().executeScript(`return document.querySelectorAll(".object-form").length;`)) === 0, "the form to close");

/** The table menu's entry, tried again while the row's menu button is still coming into view. */
async function tableMenu(table, entry) {
  let failure;
  for (let attempt = 0; attempt < 3; attempt++) {
    try {
      await menuEntry(driver(), table, entry);
      return;
    } catch (error) {
      failure = error;
      await driver().actions().move({ x: 5, y: 5 }).perform();
    }
  }
  throw failure;
}

async function commitAll(count) {
  const commit = By.xpath(`//button[starts-with(normalize-space(.),"Commit All")]`);
  if ((await driver().findElements(commit)).length === 0) await (await find(By.css('button[aria-label="Changes queue"]'))).click();
  await (await find(commit)).click();
  await waitFor(async () => (await toastTexts(driver())).includes(`${count} change(s) committed`), "the commit");
}

test("Create Table: a key first column as bigserial, a varchar(40), a foreign key from the panel; psql sees them", async () => {
  await open();
  await (await find(By.css('button[aria-label="Create Table"]'))).click();
  await form();
  await type(By.css('input[placeholder="Table name"]'), "orders");
  const add = await find(byText("button", "Add column"));
  for (let i = 0; i < 3; i++) await add.click();
  await type(By.css('input[aria-label="Column 1 name"]'), "id");
  await choose(driver(), "Column 1 type", "int8");
  await (await driver().findElements(By.css('button[aria-label="Column settings"]')))[0].click();
  await (await find(byText("span", "Auto-Increment"))).click();
  await driver().actions().sendKeys(Key.ESCAPE).perform();
  await type(By.css('input[aria-label="Column 2 name"]'), "label");
  await choose(driver(), "Column 2 type", "varchar");
  await type(By.css('input[aria-label="Column 2 parameters"]'), "40");
  await type(By.css('input[aria-label="Column 3 name"]'), "user_id");
  await choose(driver(), "Column 3 type", "int");
  await waitForPreview("bigserial");
  assert.match(await previewText(), /varchar\(40\)/);

  await (await driver().findElements(By.css('button[aria-label="Set foreign key"]')))[1].click();
  await find(By.css('[role="dialog"][aria-label="Foreign key"]'));
  await chooseLabelled("Select a Table to reference to", "users");
  await (await find(By.xpath(`//*[@role="dialog"]//button[normalize-space(.)="Add FK"]`))).click();
  await driver().wait(async () => (await driver().findElements(By.css('[role="dialog"]'))).length === 0, WAIT_MS);
  await waitForPreview("FOREIGN KEY");

  const create = await find(byText("button", "Create Table"));
  await enabled(create);
  await create.click();
  await closed();
  assert.deepEqual(await queued(1), ["Create Table"]);
  await commitAll(1);
  assert.equal(psql(db, `SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'orders'::regclass AND attnum > 0 ORDER BY attnum;`), "bigint\ncharacter varying(40)\ninteger\n");
  assert.equal(psql(db, `SELECT contype::text || ':' || pg_get_constraintdef(oid) FROM pg_constraint WHERE conrelid = 'orders'::regclass ORDER BY contype;`), "f:FOREIGN KEY (user_id) REFERENCES users(id)\np:PRIMARY KEY (id)\n");
});

test("Edit Table…: a rename and an added column stage (1/2) and (2/2); RLS Forced sets both flags", async () => {
  await open();
  await tableMenu("notes", "Edit Table…");
  await form();
  await type(By.css('input[aria-label="Column 2 name"]'), "text");
  await (await find(byText("button", "Add column"))).click();
  await type(By.css('input[aria-label="Column 3 name"]'), "extra");
  await waitForPreview("ADD COLUMN");
  let stage = await find(byText("button", "Stage"));
  await enabled(stage);
  await stage.click();
  await closed();
  assert.deepEqual(await queued(2), ["Edit public.notes (1/2)", "Edit public.notes (2/2)"]);
  await commitAll(2);
  assert.equal(psql(db, `SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE attrelid = 'notes'::regclass AND attnum > 0;`), "id,text,extra\n");
  assert.equal(psql(db, `SELECT count(*) FROM notes;`), "2\n");

  // Opened again, the form finds the columns as they are now.
  await open();
  await tableMenu("notes", "Edit Table…");
  await form();
  await choose(driver(), "Row level security", "force");
  await waitForPreview("FORCE ROW LEVEL SECURITY");
  stage = await find(byText("button", "Stage"));
  await enabled(stage);
  await stage.click();
  await closed();
  assert.deepEqual(await queued(2), ["Edit public.notes (1/2)", "Edit public.notes (2/2)"]);
  await commitAll(2);
  assert.equal(psql(db, `SELECT relrowsecurity::text || ',' || relforcerowsecurity::text FROM pg_class WHERE oid = 'notes'::regclass;`), "true,true\n");
});

test("Edit Table… stages nothing when psql added a column meanwhile", async () => {
  await open();
  await tableMenu("drifting", "Edit Table…");
  await form();
  psql(db, `ALTER TABLE drifting ADD COLUMN sneaked text;`);
  await type(By.css('input[aria-label="Column 2 name"]'), "words");
  const stage = await find(byText("button", "Stage"));
  await enabled(stage);
  await stage.click();
  await find(byText("p", "Table changed since you opened it — re-open to see current state"));
  assert.deepEqual(await queued(0), []);
});

test("Create Index… and a CHECK from Create Constraint… are committed and exist", async () => {
  await open();
  await tableMenu("guarded", "Create Index…");
  await form();
  await type(By.css('input[placeholder="Index name"]'), "guarded_id_idx");
  await (await find(By.xpath(`//*[@role="group"][@aria-label="Columns"]//button[normalize-space(.)="id"]`))).click();
  await waitForPreview("CREATE INDEX");
  let stage = await find(byText("button", "Stage"));
  await enabled(stage);
  await stage.click();
  await closed();

  await tableMenu("guarded", "Create Constraint…");
  await form();
  await type(By.css('input[placeholder="Constraint name"]'), "guarded_positive");
  await type(By.css('input[placeholder="CHECK expression"]'), "id > 0");
  await waitForPreview("CHECK");
  stage = await find(byText("button", "Stage"));
  await enabled(stage);
  await stage.click();
  await closed();
  assert.deepEqual(await queued(2), ["Create index on public.guarded", "Create constraint on public.guarded"]);
  await commitAll(2);
  assert.equal(psql(db, `SELECT indexname FROM pg_indexes WHERE tablename = 'guarded' AND indexname = 'guarded_id_idx';`), "guarded_id_idx\n");
  assert.equal(psql(db, `SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conname = 'guarded_positive';`), "CHECK ((id > 0))\n");
});
