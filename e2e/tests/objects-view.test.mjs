// The objects view in the real window: offered on PostgreSQL only, overloads as rows of their
// own with their own tabs, a long routine body folded, and a drop staged and committed from the
// row menu, read back with psql.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import { WAIT_MS, choose, maria, openWorkspace, pg, psql, savedConnection } from "../support/workspace.mjs";

const db = `e2e_objects_${process.pid}`;
const sequence = `ticket_seq_${process.pid}`;
let app;

// A body of 61 lines: the viewer shows 60 until it is expanded.
const body = Array.from({ length: 59 }, (_, i) => `  -- step ${i + 1}`).join("\n");

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql("postgres", `DROP DATABASE IF EXISTS ${db}; CREATE DATABASE ${db};`);
  psql(
    db,
    `CREATE SCHEMA audit;
     CREATE FUNCTION audit.f(a integer) RETURNS integer LANGUAGE sql AS $$ SELECT a $$;
     CREATE FUNCTION audit.f(a text) RETURNS text LANGUAGE plpgsql AS $body$
BEGIN
${body}
  RETURN a; END $body$;
     CREATE SEQUENCE audit.${sequence};
     CREATE TABLE audit.t (id integer PRIMARY KEY);`,
  );
  app = await startApp();
  await savedConnection(
    app.driver,
    { name: "Objects PG", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: db },
    pg.password,
  );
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
  psql("postgres", `DROP DATABASE IF EXISTS ${db} WITH (FORCE);`);
});

const driver = () => app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
const rowTexts = () =>
  driver().executeScript(`return [...document.querySelectorAll(".objects-row__name")].map((e) => e.textContent);`);
const objectTabs = () =>
  driver().executeScript(`return [...document.querySelectorAll(".tab-bar__tab")].map((e) => e.textContent);`);

async function openObjects() {
  await openWorkspace(driver(), "Objects PG");
  await (await find(By.css('.viewer-rail button[aria-label="Objects"]'))).click();
  await find(By.css('select[aria-label="Object type"]'));
}

async function showSchema(schema) {
  await choose(driver(), "Select schema", schema);
}

test("Objects and the search palette are offered on PostgreSQL, not on MariaDB", async () => {
  await openWorkspace(driver(), "Objects PG");
  await find(By.css('.viewer-rail button[aria-label="Objects"]'));
  await driver().actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  await find(By.css('[role="dialog"][aria-label="Search objects"]'));
  await driver().actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(
    async () => (await driver().findElements(By.css('[role="dialog"][aria-label="Search objects"]'))).length === 0,
    "the palette to close",
  );
  if (!maria.host) return;
  await openWorkspace(driver(), "Objects Maria");
  await find(By.css('.viewer-rail button[aria-label="Explorer"]'));
  assert.equal((await driver().findElements(By.css('.viewer-rail button[aria-label="Objects"]'))).length, 0);
  await driver().actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  assert.equal((await driver().findElements(By.css('[role="dialog"][aria-label="Search objects"]'))).length, 0);
});

test("two overloads list with their signatures and open their own tabs; a long body folds", async () => {
  await openObjects();
  await showSchema("audit");
  await waitFor(async () => JSON.stringify(await rowTexts()) === JSON.stringify(["f(integer)", "f(text)"]), "the two overloads");
  await (await find(By.css('.objects-row__open[title="f(integer)"]'))).click();
  await (await find(By.css('.objects-row__open[title="f(text)"]'))).click();
  await waitFor(async () => (await objectTabs()).filter((t) => t === "f").length === 2, "two tabs for f");
  const showAll = await find(byText("button", "Show all 61 lines…"));
  assert.equal((await driver().findElements(By.css(".source-viewer__line"))).length, 60);
  await showAll.click();
  await (await find(byText("button", "Collapse"))).click();
  await find(byText("button", "Show all 61 lines…"));
});

test("a sequence dropped from its row menu is staged, committed and gone", async () => {
  await openObjects();
  await showSchema("audit");
  await choose(driver(), "Object type", "sequences");
  const open = await find(By.css(`.objects-row__open[title="${sequence}"]`));
  const row = await open.findElement(By.xpath(".."));
  await (await row.findElement(By.css('button[aria-label="actions"]'))).click();
  await (await find(By.xpath(`//button[@role="menuitem"][normalize-space(.)="Drop…"]`))).click();
  await find(byText("p", "No dependencies — safe to drop."));
  await (await find(byText("button", "Proceed"))).click();
  const commitButton = By.xpath(`//button[starts-with(normalize-space(.),"Commit All")]`);
  await (await find(By.css('button[aria-label="Changes queue"]'))).click();
  await find(By.xpath(`//*[contains(normalize-space(.),"Drop sequence ${sequence}")]`));
  await (await find(commitButton)).click();
  await waitFor(
    () => psql(db, `SELECT count(*) FROM pg_class WHERE relname = '${sequence}';`).trim() === "0",
    "the sequence to be dropped",
  );
  await waitFor(async () => !(await rowTexts()).includes(sequence), "the list to reload without it");
});
