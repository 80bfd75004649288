// The schema-diff tool in the real window, on two PostgreSQL databases of the test server: the
// tool opens its source itself, stages the safe statements into the queue that commits them,
// copies every statement, closes the source when it is left, and lists a large report in a
// window whose cards never overlap.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { invoke, startApp, waitFor } from "../harness.mjs";
import { WAIT_MS, choose, openWorkspace, pg, psql, savedConnection } from "../support/workspace.mjs";

const SRC = "diff_src";
const TGT = "diff_tgt";
const MANY = 201;
const manyTables = Array.from({ length: MANY }, (_, i) => `CREATE TABLE many.t${String(i).padStart(3, "0")} (id integer PRIMARY KEY);`).join("\n");

let app;
let ids;

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql("postgres", `DROP DATABASE IF EXISTS ${SRC} WITH (FORCE); DROP DATABASE IF EXISTS ${TGT} WITH (FORCE);`);
  psql("postgres", `CREATE DATABASE ${SRC}; CREATE DATABASE ${TGT};`);
  psql(
    SRC,
    `CREATE TABLE users (id integer PRIMARY KEY, name text, email text);
     CREATE TABLE orders (id integer PRIMARY KEY, total numeric);
     CREATE SCHEMA many;
     ${manyTables}`,
  );
  psql(
    TGT,
    `CREATE TABLE users (id integer PRIMARY KEY, name text);
     CREATE TABLE legacy (id integer PRIMARY KEY);
     CREATE SCHEMA many;`,
  );
  app = await startApp();
  const connection = (name, database) =>
    savedConnection(app.driver, { name, db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database }, pg.password);
  const source = await connection("Diff source", SRC);
  const target = await connection("Diff target", TGT);
  ids = { source: source.id, target: target.id };
});
after(async () => {
  await app?.stop();
  psql("postgres", `DROP DATABASE IF EXISTS ${SRC} WITH (FORCE); DROP DATABASE IF EXISTS ${TGT} WITH (FORCE);`);
});

const driver = () => app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const rail = (label) => find(By.css(`.viewer-rail button[aria-label="${label}"]`));
const card = (objectType, name) => By.css(`article[aria-label="${objectType} ${name}"]`);
const button = (start) => By.xpath(`//button[starts-with(normalize-space(.), "${start}")]`);

async function openDiff() {
  await (await rail("Tools")).click();
  await (await find(By.xpath('//*[@role="radio"][normalize-space(.)="Schema Diff"]'))).click();
  // The first candidate is chosen, opened and listed by the tool itself.
  await waitFor(
    async () =>
      (await driver().executeScript(`return document.querySelector('select[aria-label="Source schema"]')?.options.length ?? 0`)) > 1,
    "the source's schemas",
  );
}

async function runDiff() {
  await (await find(button("Run diff"))).click();
  await waitFor(async () => (await driver().findElements(button("Diffing"))).length === 0, "the diff to end");
}

const headings = () =>
  driver().executeScript(`return [...document.querySelectorAll(".diff-group__heading")].map((h) => h.textContent);`);

test("Copy all SQL pasted into a field holds every statement, one a line", async () => {
  await openWorkspace(driver(), "Diff target");
  await openDiff();
  await runDiff();
  await find(card("table", "legacy"));
  await find(card("column", "users.email"));
  await (await find(button("Copy all SQL"))).click();
  // The cards are grouped by kind; the copy keeps the order the statements run in.
  const cards = await driver().executeScript(
    `return [...document.querySelectorAll(".diff-card__statements")].map((p) => p.textContent);`,
  );
  assert.equal(cards.length, 3, "an added table and column, a removed table");
  const area = await driver().executeScript(
    `const area = document.createElement("textarea"); area.id = "paste-here"; document.body.appendChild(area); return area;`,
  );
  let pasted = "";
  await waitFor(async () => {
    await area.clear();
    await area.sendKeys(Key.chord(Key.CONTROL, "v"));
    pasted = await area.getAttribute("value");
    return pasted.length > 0;
  }, "the copied statements to paste");
  const lines = pasted.split("\n");
  assert.deepEqual([...lines].sort(), [...cards].sort(), "every statement, one a line");
  assert.match(lines.at(-1), /^DROP TABLE "public"\."legacy";$/, "the removal runs last");
});

test("the first candidate is opened by the tool; the safe items are staged, committed, and gone from the next run", async () => {
  await openWorkspace(driver(), "Diff target");
  await openDiff();
  const source = await find(By.css('select[aria-label="Source connection"]'));
  assert.equal(await source.getAttribute("value"), ids.source);
  await runDiff();
  assert.deepEqual(await headings(), ["tables", "columns"]);
  await find(card("table", "legacy"));

  const stage = await find(button("Stage 2 safe items"));
  await stage.click();
  await find(By.xpath('//button[normalize-space(.)="2 staged"][@disabled]'));

  await (await rail("Explorer")).click();
  await (await find(By.css('button[aria-label="Changes queue"]'))).click();
  const queued = await driver().executeScript(
    `return [...document.querySelectorAll(".changes-popover")].map((p) => p.textContent).join(" ");`,
  );
  assert.match(queued, /Schema diff: table orders \(added\)/);
  assert.match(queued, /Schema diff: column users\.email \(added\)/);
  await (await find(button("Commit All"))).click();
  await waitFor(
    () => psql(TGT, "SELECT count(*) FROM information_schema.columns WHERE table_name = 'users' AND column_name = 'email'").trim() === "1",
    "the committed statements",
  );
  assert.equal(psql(TGT, "SELECT to_regclass('public.orders') IS NOT NULL").trim(), "t");

  await openDiff();
  await runDiff();
  await find(card("table", "legacy"));
  assert.deepEqual(await headings(), ["tables"]);
  assert.equal((await driver().findElements(button("Stage"))).length, 0, "no staging button for destructive items");
});

test("leaving the tool closes the source", async () => {
  await openWorkspace(driver(), "Diff target");
  await openDiff();
  assert.ok("ok" in (await invoke(driver(), "get_schemas", { connectionId: ids.source })), "open while the tool shows");
  await (await rail("Explorer")).click();
  await waitFor(
    async () => (await invoke(driver(), "get_schemas", { connectionId: ids.source })).err === "Connection not found",
    "the source to be closed",
  );
});

test("after Home and back the workspace and the diff keep the schemas chosen; the report names both sides", async () => {
  await openWorkspace(driver(), "Diff target");
  await choose(driver(), "Select schema", "many");
  await (await rail("Home")).click();
  await (await find(By.css('.home-card[aria-label="Diff target"]'))).click();
  await waitFor(
    async () => (await driver().executeScript(`return document.querySelector('select[aria-label="Select schema"]')?.value`)) === "many",
    "the workspace back on the schema it showed",
  );

  await openDiff();
  const target = await find(By.css('select[aria-label="Target schema"]'));
  assert.equal(await target.getAttribute("value"), "many");
  const targets = await driver().executeScript(`return [...arguments[0].options].map((o) => o.value)`, target);
  assert.ok(targets.includes("public") && targets.includes("many"), `the target's schemas (${targets})`);
  await choose(driver(), "Source schema", "public");
  await choose(driver(), "Target schema", "public");
  await runDiff();
  await find(card("table", "legacy"));
  const heading = await (await find(By.css(".diff-tool__sides"))).getText();
  assert.equal(heading, `Diff source · ${SRC} · public → Diff target · ${TGT} · public`);

  // Left and opened again, the tool shows the pair it compared last.
  await (await rail("Explorer")).click();
  await openDiff();
  assert.equal(await (await find(By.css('select[aria-label="Target schema"]'))).getAttribute("value"), "public");
  await waitFor(
    async () => (await driver().executeScript(`return document.querySelector('select[aria-label="Source schema"]').value`)) === "public",
    "the source schema compared last",
  );
});

test("201 differences are one windowed list: cards never overlap and the last is reached by scrolling", async () => {
  await openWorkspace(driver(), "Diff target");
  await choose(driver(), "Select schema", "many");
  await openDiff();
  await choose(driver(), "Source schema", "many");
  await runDiff();
  await find(By.css(".diff-virtual"));
  assert.deepEqual(await headings(), []);

  const overlaps = () =>
    driver().executeScript(`
      const rows = [...document.querySelectorAll(".diff-virtual__row")]
        .map((r) => ({ index: Number(r.dataset.index), box: r.getBoundingClientRect() }))
        .sort((a, b) => a.index - b.index);
      const bad = [];
      for (let i = 1; i < rows.length; i++) if (rows[i].box.top < rows[i - 1].box.bottom - 0.5) bad.push(rows[i].index);
      return { count: rows.length, bad };
    `);
  const first = await overlaps();
  assert.ok(first.count > 0 && first.count < MANY, `only the rows in view exist (${first.count})`);
  assert.deepEqual(first.bad, []);

  // An open "SQL" makes its card taller: the cards below move down with it.
  await (await find(By.css('.diff-virtual__row[data-index="0"] summary'))).click();
  await waitFor(async () => (await overlaps()).bad.length === 0, "the rows to make room for the open card");

  const last = `t${String(MANY - 1).padStart(3, "0")}`;
  await waitFor(async () => {
    await driver().executeScript(`const body = document.querySelector(".diff-tool__body"); body.scrollTop = body.scrollHeight;`);
    return (await driver().findElements(card("table", `many.${last}`))).length + (await driver().findElements(card("table", last))).length > 0;
  }, "the last card");
  assert.deepEqual((await overlaps()).bad, []);
});
