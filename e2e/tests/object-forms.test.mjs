// The object forms in the real window against the real PostgreSQL: the table form's create and
// edit, its stale check and row-level security, a column reorder, and the index and constraint
// forms of the explorer's table menu, each staged, committed and then looked at with psql.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { waitFor } from "../harness.mjs";
import { byText, formSteps } from "../support/forms.mjs";
import { choose, listedTables, openWorkspace, pg, psql, withPgFixture } from "../support/workspace.mjs";

const fixture = withPgFixture({
  prefix: "e2e_forms",
  connection: "Forms PG",
  sql: `CREATE TABLE users (id integer PRIMARY KEY, name text);
     CREATE TABLE notes (id integer PRIMARY KEY, body text);
     INSERT INTO notes VALUES (1, 'one'), (2, 'two');
     CREATE TABLE drifting (id integer PRIMARY KEY, body text);
     CREATE TABLE guarded (id integer PRIMARY KEY);
     CREATE TABLE ordered (id integer PRIMARY KEY, a text NOT NULL DEFAULT 'x', b integer CHECK (b > 0));
     INSERT INTO ordered VALUES (1, 'one', 10), (2, 'two', 20);
     CREATE INDEX ordered_b ON ordered (b);
     COMMENT ON COLUMN ordered.b IS 'the b';
     CREATE TABLE triggered (id integer PRIMARY KEY, a text, b integer);
     CREATE FUNCTION keep_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;
     CREATE TRIGGER triggered_keep BEFORE INSERT ON triggered FOR EACH ROW EXECUTE FUNCTION keep_row();
     CREATE SCHEMA shop;
     CREATE TABLE shop.customers (id integer PRIMARY KEY);
     CREATE TABLE shop.purchases (id integer PRIMARY KEY, customer integer);`,
});
const db = fixture.db;

const driver = () => fixture.app.driver;
const { find, form, type, chooseLabelled, previewText, waitForPreview, enabled, queued, closed, tableMenu, stage, commitAll, moveRowUp } = formSteps(driver);

async function open() {
  await openWorkspace(driver(), "Forms PG");
  await waitFor(async () => (await listedTables(driver())).includes("notes"), "the tables");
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
  await waitFor(async () => (await driver().findElements(By.css('[role="dialog"]'))).length === 0, "the dialog to close");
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

test("after Home and back on shop, Edit Table…'s foreign-key panel offers shop's tables; the key reaches the server", async () => {
  await open();
  await choose(driver(), "Select schema", "shop");
  await waitFor(async () => (await listedTables(driver())).includes("purchases"), "the tables of shop");
  await (await find(By.css('.viewer-rail button[aria-label="Home"]'))).click();
  await (await find(By.css('.home-card[aria-label="Forms PG"]'))).click();
  await waitFor(async () => (await listedTables(driver())).includes("purchases"), "the workspace back on shop");
  await tableMenu("purchases", "Edit Table…");
  await form();
  const setKey = By.css('button[aria-label="Set foreign key"]');
  // The key column has none: the one button is the customer column's.
  await waitFor(async () => (await driver().findElements(setKey)).length === 1, "the columns of purchases");
  await (await driver().findElement(setKey)).click();
  await find(By.css('[role="dialog"][aria-label="Foreign key"]'));
  await chooseLabelled("Select a Table to reference to", "customers");
  await (await find(By.xpath(`//*[@role="dialog"]//button[normalize-space(.)="Add FK"]`))).click();
  await waitFor(async () => (await driver().findElements(By.css('[role="dialog"]'))).length === 0, "the dialog to close");
  assert.deepEqual(await queued(1), ["Add FK customer → shop.customers"]);
  await commitAll(1);
  assert.equal(
    psql(db, `SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conrelid = 'shop.purchases'::regclass AND contype = 'f';`),
    "FOREIGN KEY (customer) REFERENCES shop.customers(id)\n",
  );
});

test("from the keyboard: Shift+F10 on a table, arrows to Edit Table…, Enter: the form has the focus on its first field, Add column on the new name", async () => {
  await open();
  const item = await find(By.css('.viewer-row[data-table="notes"] .viewer-tables__item'));
  await driver().executeScript("arguments[0].focus();", item);
  await driver().actions().keyDown(Key.SHIFT).sendKeys(Key.F10).keyUp(Key.SHIFT).perform();
  const focusedText = () => driver().executeScript("return document.activeElement?.getAttribute('role') === 'menuitem' ? document.activeElement.textContent : null;");
  await waitFor(async () => (await focusedText()) !== null, "the menu's first item to take the focus");
  for (let i = 0; i < 30 && (await focusedText()) !== "Edit Table…"; i++) await driver().actions().sendKeys(Key.ARROW_DOWN).perform();
  assert.equal(await focusedText(), "Edit Table…");
  await driver().actions().sendKeys(Key.ENTER).perform();
  await form();
  const focusedLabel = () => driver().executeScript("return document.activeElement?.getAttribute('aria-label');");
  await waitFor(async () => (await focusedLabel()) === "Column 1 name", "the form's first field to take the focus");
  await driver().actions().sendKeys("x").perform();
  assert.equal(await (await find(By.css('input[aria-label="Column 1 name"]'))).getAttribute("value"), "idx");
  await (await find(byText("button", "Add column"))).click();
  await waitFor(async () => (await focusedLabel()) === "Column 3 name", "the new column's name to take the focus");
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
  assert.deepEqual(await queued(2), ["Create guarded_id_idx on public.guarded", "Create guarded_positive on public.guarded"]);
  await commitAll(2);
  assert.equal(psql(db, `SELECT indexname FROM pg_indexes WHERE tablename = 'guarded' AND indexname = 'guarded_id_idx';`), "guarded_id_idx\n");
  assert.equal(psql(db, `SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conname = 'guarded_positive';`), "CHECK ((id > 0))\n");
});

/**
 * The table's schema as pg_dump writes it, its column lines in name order (so that only a change
 * besides the order shows) and without the lines that differ on every run.
 */
function dumpedSchema(table) {
  const dump = execFileSync("pg_dump", ["-s", "-h", pg.host, "-p", String(pg.port), "-U", pg.user, "-t", `public.${table}`, db], {
    env: { ...process.env, PGPASSWORD: pg.password, PGSSLMODE: "disable" },
    encoding: "utf8",
  });
  const lines = dump.split("\n").filter((line) => !/^\\(un)?restrict /.test(line));
  const start = lines.indexOf(`CREATE TABLE public.${table} (`);
  const end = lines.indexOf(");", start);
  assert.ok(start >= 0 && end > start, `pg_dump shows the table ${table}`);
  const columns = lines.slice(start + 1, end).map((line) => line.replace(/,$/, "")).sort();
  return [...lines.slice(0, start + 1), ...columns, ...lines.slice(end)].join("\n");
}

const columnOrder = (table) =>
  psql(db, `SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE attrelid = '${table}'::regclass AND attnum > 0 AND NOT attisdropped;`);

test("A keyboard drag stages one rebuild; psql shows the new order with the rows, pg_dump -s otherwise unchanged", async () => {
  const schemaBefore = dumpedSchema("ordered");
  await open();
  await tableMenu("ordered", "Edit Table…");
  await form();
  await waitFor(async () => (await find(By.css('input[aria-label="Column 3 name"]')).getAttribute("value")) === "b", "the found columns");
  await moveRowUp(3);
  await waitFor(async () => (await find(By.css('input[aria-label="Column 2 name"]')).getAttribute("value")) === "b", "b moved up");
  await find(By.xpath(`//h2[normalize-space(.)="EDIT TABLE (rebuild)"]`));
  await stage();
  await closed();
  assert.deepEqual(await queued(1), ["Rebuild table public.ordered"]);
  await commitAll(1);
  assert.equal(columnOrder("ordered"), "id,b,a\n");
  assert.equal(psql(db, `SELECT string_agg(id || ':' || b || ':' || a, ',' ORDER BY id) FROM ordered;`), "1:10:one,2:20:two\n");
  assert.equal(dumpedSchema("ordered"), schemaBefore);
});

test("A table with a trigger refuses the reorder and cannot be staged", async () => {
  await open();
  await tableMenu("triggered", "Edit Table…");
  await form();
  await waitFor(async () => (await find(By.css('input[aria-label="Column 3 name"]')).getAttribute("value")) === "b", "the found columns");
  await moveRowUp(3);
  await find(byText("p", "Cannot reorder: table has triggers. Use the Query tab with pg_dump for these tables."));
  assert.equal(await (await find(byText("button", "Stage"))).getAttribute("disabled"), "true");
  assert.equal(columnOrder("triggered"), "id,a,b\n");
});

test("at 1024 pixels every control of the table form's rows is in the window and uncovered, the type names whole", async () => {
  const before = await driver().manage().window().getRect();
  await driver().manage().window().setRect({ width: 1024, height: 768 });
  try {
    await waitFor(async () => (await driver().executeScript("return window.innerWidth")) <= 1024, "the new width");
    await open();
    await tableMenu("ordered", "Edit Table…");
    await form();
    await waitFor(async () => (await driver().findElements(By.css(".table-form__row"))).length === 3, "the rows");
    await choose(driver(), "Column 2 type", "timestamptz");
    const unreachable = await driver().executeScript(
      `const out = [];
       for (const control of document.querySelectorAll(".table-form__row button, .table-form__row select, .table-form__row input")) {
         control.scrollIntoView({ block: "center", inline: "nearest" });
         const box = control.getBoundingClientRect();
         const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
         const inside = box.width > 0 && box.left >= 0 && box.right <= window.innerWidth;
         if (!inside || !(control.disabled || (hit && (hit === control || control.contains(hit))))) {
           out.push((control.getAttribute("aria-label") || control.tagName) + " at " + Math.round(box.left) + "–" + Math.round(box.right));
         }
       }
       return out;`,
    );
    assert.deepEqual(unreachable, []);
    // The type's select is wide enough for its longest offered name.
    const fits = await driver().executeScript(
      `const select = document.querySelector('select[aria-label="Column 2 type"]');
       const style = getComputedStyle(select);
       const context = document.createElement("canvas").getContext("2d");
       context.font = style.font;
       const text = context.measureText(select.value).width;
       return text + parseFloat(style.paddingLeft) <= select.clientWidth - 16;`,
    );
    assert.ok(fits, "timestamptz is shown whole");
  } finally {
    await driver().manage().window().setRect(before);
  }
});
