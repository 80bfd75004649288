// The table form in the real window on an SQLite file: a create with a foreign key, an edit
// that rebuilds the table as one change, a column reorder, the stale check, and the kind forms'
// refusal; each staged, committed and then looked at with sqlite3.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import { byText, formSteps } from "../support/forms.mjs";
import { choose, listedTables, ok, openWorkspace } from "../support/workspace.mjs";

let app;
let file;
const sqlite = (sql) => execFileSync("sqlite3", [file, sql], { encoding: "utf8" }).trim();

before(async () => {
  app = await startApp();
  file = path.join(app.home, "forms.sqlite");
  sqlite(
    `CREATE TABLE authors (id integer PRIMARY KEY, name text);
     INSERT INTO authors VALUES (1, 'Ann'), (2, 'Bo');
     CREATE TABLE shelf (id integer PRIMARY KEY, label text, size integer);
     INSERT INTO shelf VALUES (1, 'top', 10), (2, 'low', 20);
     CREATE TABLE drifting (id integer PRIMARY KEY, body text);`,
  );
  await ok(app.driver, "create_connection", { input: { name: "Forms SQLite", db_type: "sqlite", host: file, tag_ids: [] } });
});
after(async () => {
  await app?.stop();
});

const driver = () => app.driver;
const { find, form, type, chooseLabelled, waitForPreview, waitForError, queued, closed, tableMenu, stage, commitAll, moveRowUp } = formSteps(driver);

async function open(table) {
  await openWorkspace(driver(), "Forms SQLite");
  await waitFor(async () => (await listedTables(driver())).includes(table), `the table ${table}`);
}

/** A table's columns as sqlite3 lists them: "name type" each. */
const columnsOf = (table) => sqlite(`SELECT name || ' ' || type FROM pragma_table_info('${table}') ORDER BY cid;`).split("\n");

test("Create Table with a foreign key, then a type change staged as one rebuild: key, children, index and view stay", async () => {
  await open("authors");
  await (await find(By.css('button[aria-label="Create Table"]'))).click();
  await form();
  await type(By.css('input[placeholder="Table name"]'), "books");
  const add = await find(byText("button", "Add column"));
  for (let i = 0; i < 3; i++) await add.click();
  await type(By.css('input[aria-label="Column 1 name"]'), "id");
  await choose(driver(), "Column 1 type", "integer");
  await type(By.css('input[aria-label="Column 2 name"]'), "author_id");
  await choose(driver(), "Column 2 type", "integer");
  await type(By.css('input[aria-label="Column 3 name"]'), "title");
  await (await driver().findElements(By.css('button[aria-label="Set foreign key"]')))[0].click();
  await find(By.css('[role="dialog"][aria-label="Foreign key"]'));
  await chooseLabelled("Select a Table to reference to", "authors");
  await (await find(By.xpath(`//*[@role="dialog"]//button[normalize-space(.)="Add FK"]`))).click();
  await driver().wait(async () => (await driver().findElements(By.css('[role="dialog"]'))).length === 0, 30_000);
  await waitForPreview("REFERENCES");
  await stage("Create Table");
  await closed();
  assert.deepEqual(await queued(1), ["Create Table"]);
  await commitAll(1);
  assert.deepEqual(columnsOf("books"), ["id INTEGER", "author_id INTEGER", "title TEXT"]);
  assert.equal(sqlite(`SELECT "table" || '(' || "to" || ') from ' || "from" FROM pragma_foreign_key_list('books');`), "authors(id) from author_id");

  // Children, an index and a view that the rebuild must leave standing.
  sqlite(
    `INSERT INTO books VALUES (1, 1, 'One'), (2, 2, 'Two');
     CREATE TABLE reviews (id integer PRIMARY KEY, book_id integer REFERENCES books(id) ON DELETE CASCADE, stars integer);
     INSERT INTO reviews VALUES (1, 1, 5), (2, 2, 3), (3, 2, 4);
     CREATE INDEX books_title ON books(title);
     CREATE VIEW book_stars AS SELECT b.title, r.stars FROM books b JOIN reviews r ON r.book_id = b.id;`,
  );
  const view = sqlite(`SELECT title || ':' || stars FROM book_stars ORDER BY title, stars;`);

  await open("books");
  await tableMenu("books", "Edit Table…");
  await form();
  await waitFor(async () => (await find(By.css('input[aria-label="Column 3 name"]')).getAttribute("value")) === "title", "the found columns");
  await choose(driver(), "Column 3 type", "blob");
  await waitForPreview('"title" blob');
  await stage();
  await closed();
  assert.deepEqual(await queued(1), ["Rebuild table main.books"]);
  await commitAll(1);

  assert.deepEqual(columnsOf("books"), ["id INTEGER", "author_id INTEGER", "title BLOB"]);
  assert.equal(sqlite(`SELECT "table" || '(' || "to" || ') from ' || "from" FROM pragma_foreign_key_list('books');`), "authors(id) from author_id");
  assert.equal(sqlite(`SELECT count(*) FROM reviews;`), "3");
  assert.equal(sqlite(`SELECT "table" FROM pragma_foreign_key_list('reviews');`), "books");
  assert.equal(sqlite(`SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'books';`), "books_title");
  assert.equal(sqlite(`SELECT title || ':' || stars FROM book_stars ORDER BY title, stars;`), view);
  assert.equal(sqlite(`PRAGMA foreign_key_check;`), "");
});

test("A keyboard drag stages one rebuild; sqlite3 shows the new order with the rows", async () => {
  await open("shelf");
  await tableMenu("shelf", "Edit Table…");
  await form();
  await waitFor(async () => (await find(By.css('input[aria-label="Column 3 name"]')).getAttribute("value")) === "size", "the found columns");
  await moveRowUp(3);
  await waitFor(async () => (await find(By.css('input[aria-label="Column 2 name"]')).getAttribute("value")) === "size", "size moved up");
  await find(By.xpath(`//h2[normalize-space(.)="EDIT TABLE (rebuild)"]`));
  await stage();
  await closed();
  assert.deepEqual(await queued(1), ["Rebuild table main.shelf"]);
  await commitAll(1);
  assert.deepEqual(columnsOf("shelf"), ["id INTEGER", "size INTEGER", "label TEXT"]);
  assert.equal(sqlite(`SELECT group_concat(id || ',' || size || ',' || label, ';') FROM (SELECT * FROM shelf ORDER BY id);`), "1,10,top;2,20,low");
});

test("An edit stages nothing when sqlite3 added a column meanwhile", async () => {
  await open("drifting");
  await tableMenu("drifting", "Edit Table…");
  await form();
  await waitFor(async () => (await find(By.css('input[aria-label="Column 2 name"]')).getAttribute("value")) === "body", "the found columns");
  sqlite(`ALTER TABLE drifting ADD COLUMN sneaked text;`);
  // A type change rebuilds the table from the form's columns, which would lose the new one.
  await choose(driver(), "Column 2 type", "blob");
  await waitForPreview('"body" blob');
  await stage();
  await find(byText("p", "Table changed since you opened it — re-open to see current state"));
  assert.deepEqual(await queued(0), []);
  assert.deepEqual(columnsOf("drifting"), ["id INTEGER", "body TEXT", "sneaked TEXT"]);
});

test("Create Index… and Create Constraint… show the refusal and cannot be staged", async () => {
  for (const [entry, kind] of [
    ["Create Index…", "index"],
    ["Create Constraint…", "constraint"],
  ]) {
    await open("authors");
    await tableMenu("authors", entry);
    await form();
    await waitForError(`Only table changes are supported on SQLite (kind ${kind})`);
    const button = await find(byText("button", "Stage"));
    assert.equal(await button.getAttribute("disabled"), "true", `${entry}: Stage stays disabled`);
  }
  assert.deepEqual(await queued(0), []);
});
