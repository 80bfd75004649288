// The schema diagram in the real window: edges and their marks read from the drawing, the
// large-schema question, image export through the save dialog, and the SQLite demo.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import {
  WAIT_MS,
  choose,
  fileDialogAnswerer,
  openWorkspace,
  pg,
  psql,
  savedConnection,
  toastTexts,
} from "../support/workspace.mjs";

const db = `e2e_diagram_${process.pid}`;
let app;
let answerDialog;

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql("postgres", `DROP DATABASE IF EXISTS ${db}; CREATE DATABASE ${db};`);
  const wide = Array.from({ length: 201 }, (_, i) => `CREATE TABLE wide.t${i} (id integer PRIMARY KEY);`).join("\n");
  psql(
    db,
    `CREATE SCHEMA audit;
     CREATE TABLE audit.actors (id integer PRIMARY KEY);
     CREATE TABLE users (id integer PRIMARY KEY, name text);
     CREATE TABLE orders (id integer PRIMARY KEY, user_id integer NOT NULL REFERENCES users(id),
                          actor_id integer REFERENCES audit.actors(id));
     CREATE TABLE posts (id integer PRIMARY KEY);
     CREATE TABLE tags (id integer PRIMARY KEY);
     CREATE TABLE post_tags (post_id integer REFERENCES posts(id), tag_id integer REFERENCES tags(id),
                             PRIMARY KEY (post_id, tag_id));
     CREATE SCHEMA wide;
     ${wide}`,
  );
  app = await startApp();
  answerDialog = fileDialogAnswerer(app.home);
  await savedConnection(
    app.driver,
    { name: "Diagram PG", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: db },
    pg.password,
  );
});
after(async () => {
  await app?.stop();
  psql("postgres", `DROP DATABASE IF EXISTS ${db} WITH (FORCE);`);
});

const driver = () => app.driver;

async function openDiagram(connection) {
  await openWorkspace(driver(), connection);
  const rail = await driver().wait(
    until.elementLocated(By.css('.viewer-rail button[aria-label="Schema Visualizer"]')),
    WAIT_MS,
  );
  await rail.click();
  await driver().wait(until.elementLocated(By.css(".diagram-node")), WAIT_MS);
}

/** Every drawn edge with what its data attributes say. */
function edges() {
  return driver().executeScript(
    `return [...document.querySelectorAll(".diagram-edge")].map((g) => ({
       id: g.getAttribute("data-edge"), cardinality: g.getAttribute("data-cardinality"),
       start: g.getAttribute("data-start-mark"), end: g.getAttribute("data-end-mark") }));`,
  );
}

function boxes() {
  return driver().executeScript(
    `return [...document.querySelectorAll(".diagram-node")].map((n) => n.getAttribute("data-table")).sort();`,
  );
}

async function exportAs(format, file) {
  // The button reads "Exporting…" until the previous export has ended, which its notification
  // can precede by a frame.
  await driver().wait(until.elementLocated(By.xpath('//button[normalize-space(.)="Export"]')), WAIT_MS).click();
  // Rendering the image comes before the dialog and takes long in a busy software-drawn display.
  const answered = answerDialog("save", file, 120);
  await driver().wait(until.elementLocated(By.xpath(`//button[normalize-space(.)="${format}"]`)), WAIT_MS).click();
  const failure = (await answered) === 0 ? null : await driver().executeScript(
    `return document.querySelector(".diagram-toolbar__error")?.textContent ?? null;`,
  );
  assert.equal(await answered, 0, `the save dialog was answered (${failure ?? "no failure shown"})`);
  await waitFor(async () => (await toastTexts(driver())).includes(`Schema exported to ${file}`), "the export notification");
}

test("orders draws one 1:N edge to users, post_tags two N:M edges, a key into another schema nothing", async () => {
  await openDiagram("Diagram PG");
  await waitFor(async () => (await edges()).length === 3, "three edges");
  assert.deepEqual(await boxes(), ["orders", "post_tags", "posts", "tags", "users"]);
  const drawn = Object.fromEntries((await edges()).map((e) => [e.id, e]));
  assert.deepEqual(drawn["orders.user_id->users.id"], {
    id: "orders.user_id->users.id",
    cardinality: "1:N",
    start: "many",
    end: "one",
  });
  for (const id of ["post_tags.post_id->posts.id", "post_tags.tag_id->tags.id"]) {
    assert.deepEqual([drawn[id]?.cardinality, drawn[id]?.start, drawn[id]?.end], ["N:M", "many", "many"], id);
  }
});

test("an Entire Schema PNG is 3200 by 2000, and the SVG file begins with <svg", async () => {
  await openDiagram("Diagram PG");
  const png = path.join(app.home, "diagram.png");
  await exportAs("PNG", png);
  const bytes = fs.readFileSync(png);
  assert.equal(bytes.subarray(1, 4).toString(), "PNG");
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [3200, 2000]);

  const svg = path.join(app.home, "diagram.svg");
  await exportAs("SVG", svg);
  assert.ok(fs.readFileSync(svg, "utf8").startsWith("<svg"), "an SVG document");
});

test("a schema of 201 tables asks before drawing; declining keeps the diagram", async () => {
  await openDiagram("Diagram PG");
  await choose(driver(), "Select schema", "wide");
  const dialog = await driver().wait(until.elementLocated(By.css('[role="dialog"]')), WAIT_MS);
  await waitFor(
    async () => /This schema has 201 tables\. Rendering the full diagram may be slow\. Continue\?/.test(await dialog.getText()),
    "the question",
  );
  await dialog.findElement(By.xpath('.//button[normalize-space(.)="Cancel"]')).click();
  await driver().wait(until.stalenessOf(dialog), WAIT_MS);
  assert.deepEqual(await boxes(), ["orders", "post_tags", "posts", "tags", "users"]);
});

test("on the SQLite demo database order_items draws two N:M edges", async () => {
  await openDiagram("Marovent Demo (SQLite)");
  let fromItems = [];
  await waitFor(async () => {
    fromItems = (await edges()).filter((e) => e.id.startsWith("order_items."));
    return fromItems.length === 2;
  }, "order_items' edges");
  assert.deepEqual(
    fromItems.map((e) => [e.cardinality, e.start, e.end]),
    [
      ["N:M", "many", "many"],
      ["N:M", "many", "many"],
    ],
  );
});
