// The schema diagram in the real window: edges and their marks read from the drawing, the
// large-schema question, image export through the save dialog, and the SQLite demo.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Origin, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import {
  WAIT_MS,
  choose,
  clickSettled,
  fileDialogAnswerer,
  openWorkspace,
  pg,
  psql,
  savedConnection,
  toastTexts,
} from "../support/workspace.mjs";

const db = `e2e_diagram_${process.pid}`;
const LARGE_TABLES = 1200;
let app;
let answerDialog;

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql("postgres", `DROP DATABASE IF EXISTS ${db}; CREATE DATABASE ${db};`);
  const wide = Array.from({ length: 201 }, (_, i) => `CREATE TABLE wide.t${i} (id integer PRIMARY KEY);`).join("\n");
  // More tables than the flow is handed at once near: a chain, each referring to the one before.
  const chain = Array.from(
    { length: LARGE_TABLES },
    (_, i) => `CREATE TABLE chain.t${i} (id integer PRIMARY KEY${i > 0 ? `, prev_id integer REFERENCES chain.t${i - 1}(id)` : ""});`,
  ).join("\n");
  // 100 tables, 99 of them referring to the first: drawn as one layer, they make a row 30,000
  // pixels long unless the layout folds it.
  const hub = Array.from(
    { length: 99 },
    (_, i) => `CREATE TABLE hub.member_${i} (id integer PRIMARY KEY, tenant_id integer REFERENCES hub.tenants(id), label text);`,
  ).join("\n");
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
     ${wide}
     CREATE SCHEMA chain;
     ${chain}
     CREATE SCHEMA routes;
     CREATE TABLE routes.people (id integer PRIMARY KEY, full_name_of_the_person text, home_address character varying(255));
     CREATE TABLE routes.visits (id integer PRIMARY KEY, person_id integer REFERENCES routes.people(id), note text);
     CREATE TABLE routes.rooms (id integer PRIMARY KEY);
     CREATE SCHEMA hub;
     CREATE TABLE hub.tenants (id integer PRIMARY KEY, name text);
     ${hub}`,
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

/** The tables whose boxes are drawn: in full, or in the far drawing of a diagram zoomed far out. */
function boxes() {
  return driver().executeScript(
    `return [...document.querySelectorAll(".diagram-node, .diagram-far__box")].map((n) => n.getAttribute("data-table")).sort();`,
  );
}

// Drawing a large image in a busy software-drawn display takes as long as it takes: the test
// waits for what the page does (the dialog's window, or a failure shown beside the button),
// never for a fixed time. The bound below only ends a test that would otherwise hang.
const EXPORT_BOUND_MS = 15 * 60_000;

async function exportAs(format, file) {
  // The button reads "Exporting…" until the previous export has ended, which its notification
  // can precede by a frame.
  await driver().wait(until.elementLocated(By.xpath('//button[normalize-space(.)="Export"]')), WAIT_MS).click();
  const answered = answerDialog("save", file, 0);
  await clickSettled(driver(), By.xpath(`//button[normalize-space(.)="${format}"]`));
  // The button reads "Exporting…" from the click until the dialog is answered: a click that
  // missed fails here, not at the bound below.
  const started = () =>
    driver().executeScript(`return document.querySelector(".diagram-export > button")?.textContent === "Exporting…";`);
  await waitFor(async () => !answered.running() || (await started()), `the ${format} export to start`);
  const failure = () =>
    driver().executeScript(`return document.querySelector(".diagram-toolbar__error")?.textContent ?? null;`);
  let shown = null;
  const deadline = Date.now() + EXPORT_BOUND_MS;
  while (answered.running() && Date.now() < deadline) {
    shown = await failure();
    if (shown !== null) break;
    await new Promise((r) => setTimeout(r, 200));
  }
  answered.stop();
  assert.equal(await answered, 0, `the save dialog was answered (${shown ?? "no failure shown"})`);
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

test("a key's line goes round a table put in its way; names are whole before their types; no credit label", async () => {
  await openDiagram("Diagram PG");
  await choose(driver(), "Select schema", "routes");
  await waitFor(async () => JSON.stringify(await boxes()) === JSON.stringify(["people", "rooms", "visits"]), "the routes tables");
  assert.equal((await driver().findElements(By.css(".react-flow__attribution"))).length, 0, "no credit label");
  const cut = await driver().executeScript(
    `const row = document.querySelector('.diagram-node[data-table="people"] [data-column="full_name_of_the_person"]');
     const name = row.querySelector(".diagram-node__name"), type = row.querySelector(".diagram-node__type");
     return { name: name.scrollWidth > name.clientWidth, before: name.getBoundingClientRect().right <= type.getBoundingClientRect().left };`,
  );
  assert.deepEqual(cut, { name: false, before: true }, "the long name whole, before its type");

  const line = 'g.diagram-edge[data-edge="visits.person_id->people.id"] path.react-flow__edge-path';
  // Points along the line and the boxes, on the canvas (its own units, whatever the zoom).
  const samples = () =>
    driver().executeScript(
      `const path = document.querySelector(arguments[0]);
       const length = path.getTotalLength(), points = [];
       for (let i = 0; i <= 200; i++) {
         const p = path.getPointAtLength((length * i) / 200);
         points.push({ x: p.x, y: p.y });
       }
       return points;`,
      line,
    );
  const boxOf = (table) =>
    driver().executeScript(
      `const node = document.querySelector('.react-flow__node[data-id="' + arguments[0] + '"]');
       const at = new DOMMatrix(getComputedStyle(node).transform);
       return { x: at.e, y: at.f, width: node.offsetWidth, height: node.offsetHeight };`,
      table,
    );
  const zoom = () =>
    driver().executeScript(`return new DOMMatrix(getComputedStyle(document.querySelector(".react-flow__viewport")).transform).a;`);
  // Drags a box by its title, by a distance on the canvas.
  async function dragBy(table, dx, dy) {
    const title = await driver().findElement(By.css(`.diagram-node[data-table="${table}"] .diagram-node__title`));
    const z = await zoom();
    const [sx, sy] = [Math.round(dx * z), Math.round(dy * z)];
    // In steps, each given a frame: the canvas follows the pointer frame by frame, and a release
    // before it caught up would drop the box short.
    let drag = driver().actions().move({ origin: title }).press();
    const steps = 5;
    for (let i = 1; i <= steps; i++) {
      const part = (d) => Math.round((d * i) / steps) - Math.round((d * (i - 1)) / steps);
      drag = drag.move({ origin: Origin.POINTER, x: part(sx), y: part(sy) }).pause(50);
    }
    await drag.release().perform();
  }
  // Drags a box until its top-left corner is at (x, y) on the canvas: a drag's last steps can
  // be taken after its release, and the box then stops short; the rest is dragged again.
  async function dragTo(table, x, y) {
    for (let tries = 0; tries < 5; tries++) {
      const at = await boxOf(table);
      if (Math.abs(at.x - x) < 4 && Math.abs(at.y - y) < 4) return;
      await dragBy(table, x - at.x, y - at.y);
    }
  }
  await waitFor(async () => (await driver().findElements(By.css(line))).length === 1, "the line");
  // Zoomed out far enough for the boxes to move apart in the window.
  for (let i = 0; i < 10 && (await zoom()) > 0.8; i++) {
    await driver().findElement(By.css(".react-flow__controls-zoomout")).click();
  }
  // The referenced table below and right of the other, so that the line runs a long way.
  const people = await boxOf("people");
  await dragTo("people", people.x + 250, people.y + 260);
  const before = await samples();
  const middle = before[100];
  const room = await boxOf("rooms");
  await dragTo("rooms", middle.x - room.width / 2, middle.y - room.height / 2);
  const inside = (points, box) =>
    points.filter((p) => p.x > box.x + 2 && p.x < box.x + box.width - 2 && p.y > box.y + 2 && p.y < box.y + box.height - 2);
  let moved;
  await waitFor(async () => {
    moved = await boxOf("rooms");
    return inside(before, moved).length > 0;
  }, "the rooms box to stand where the line ran");
  await waitFor(async () => inside(await samples(), moved).length === 0, "the line to go round the box");
  for (const table of ["visits", "people"]) {
    const own = await boxOf(table);
    assert.deepEqual(inside(await samples(), own), [], `the line stays out of ${table}`);
  }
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

test("an Entire Schema image of 100 tables holds every table's box", async () => {
  await openDiagram("Diagram PG");
  await choose(driver(), "Select schema", "hub");
  await waitFor(async () => (await boxes()).length === 100, "the hundred boxes");
  // Where each box is on the canvas, unscaled: its place and its size, as a flow node or in the
  // far drawing.
  const placed = await driver().executeScript(
    `const flow = [...document.querySelectorAll(".react-flow__node")].map((node) => {
       const [, x, y] = /translate\\(([-\\d.]+)px, ?([-\\d.]+)px\\)/.exec(node.style.transform);
       return { id: node.dataset.id, x: Number(x), y: Number(y), w: node.offsetWidth, h: node.offsetHeight };
     });
     const far = [...document.querySelectorAll(".diagram-far__box")].map((box) => {
       const [, x, y] = /translate\\(([-\\d.]+) ([-\\d.]+)\\)/.exec(box.getAttribute("transform"));
       const rect = box.querySelector("rect");
       return { id: box.dataset.table, x: Number(x), y: Number(y), w: Number(rect.getAttribute("width")), h: Number(rect.getAttribute("height")) };
     });
     return [...flow, ...far];`,
  );
  assert.equal(placed.length, 100);

  const svg = path.join(app.home, "hub.svg");
  await exportAs("SVG", svg);
  const text = fs.readFileSync(svg, "utf8");
  const width = Number(/<svg[^>]* width="(\d+)"/.exec(text)[1]);
  const height = Number(/<svg[^>]* height="(\d+)"/.exec(text)[1]);
  const viewport = /<div[^>]*class="react-flow__viewport[^"]*"[^>]*>/.exec(text)[0];
  // The frame's transform, as given or as the engine writes it back (a matrix).
  const given = /transform: ?translate\(([-\d.]+)px, ?([-\d.]+)px\) scale\(([\d.]+)\)/.exec(viewport);
  const matrix = /transform: ?matrix\(([-\d.]+), [-\d.]+, [-\d.]+, [-\d.]+, ([-\d.]+), ([-\d.]+)\)/.exec(viewport);
  assert.ok(given || matrix, `the frame's transform in ${viewport}`);
  const [tx, ty, zoom] = given ? given.slice(1).map(Number) : [matrix[2], matrix[3], matrix[1]].map(Number);
  assert.ok(zoom >= 0.5, `the scale ${zoom} is at least 0.5`);
  for (const box of placed) {
    const [left, top] = [tx + box.x * zoom, ty + box.y * zoom];
    const [right, bottom] = [tx + (box.x + box.w) * zoom, ty + (box.y + box.h) * zoom];
    assert.ok(left >= 0 && top >= 0 && right <= width && bottom <= height, `${box.id} lies inside ${width} by ${height}`);
    assert.ok(text.includes(`>hub.${box.id}<`), `${box.id} is named in the image`);
  }

  const png = path.join(app.home, "hub.png");
  await exportAs("PNG", png);
  const bytes = fs.readFileSync(png);
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [width * 2, height * 2]);
});

/** The diagram's scale, from its frame's transform. */
const zoom = () =>
  driver().executeScript(
    `const t = document.querySelector(".react-flow__viewport").style.transform;
     return Number(/scale\\(([\\d.]+)\\)/.exec(t)[1]);`,
  );

test("a schema of 201 tables drawn far out shows its real boxes when zoomed in, and the far drawing again zoomed out", async () => {
  await openDiagram("Diagram PG");
  await choose(driver(), "Select schema", "wide");
  const dialog = await driver().wait(until.elementLocated(By.css('[role="dialog"]')), WAIT_MS);
  await dialog.findElement(By.xpath('.//button[normalize-space(.)="Continue"]')).click();
  await waitFor(async () => (await boxes()).length === 201 && (await boxes()).every((b) => /^t\d+$/.test(b)), "the far drawing's 201 boxes");
  const fitted = await zoom();
  assert.ok(fitted < 0.4, `the fitted scale ${fitted} is far out`);

  const zoomIn = await driver().findElement(By.css(".react-flow__controls-zoomin"));
  await waitFor(async () => (await zoom()) >= 0.5 || (await zoomIn.click(), false), "the view zoomed in");
  // Drawn boxes are shown once measured; a fit left waiting for them would then pull the view out.
  await waitFor(
    () =>
      driver().executeScript(
        `return [...document.querySelectorAll(".react-flow__node")].some((n) => n.style.visibility !== "hidden" && n.querySelector(".diagram-node"));`,
      ),
    "the real boxes measured and shown",
  );
  await driver().executeAsyncScript(
    `const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`,
  );
  assert.ok((await zoom()) >= 0.5, "the view stays zoomed in");
  assert.equal(await driver().executeScript(`return document.querySelectorAll(".diagram-far__box").length;`), 0);

  const zoomOut = await driver().findElement(By.css(".react-flow__controls-zoomout"));
  // Far out only the boxes in view are made: back at the fitted scale, that is all of them.
  await waitFor(async () => (await zoom()) <= fitted || (await zoomOut.click(), false), "the view zoomed out");
  await waitFor(async () => (await boxes()).length === 201, "the far drawing's boxes again");
  assert.equal(await driver().executeScript(`return document.querySelectorAll(".diagram-node").length;`), 0);
});

test("a schema of 1,200 tables zoomed in hands the canvas only the boxes about the view, with their lines, and others as the view moves", async () => {
  await openDiagram("Diagram PG");
  await choose(driver(), "Select schema", "chain");
  const dialog = await driver().wait(until.elementLocated(By.css('[role="dialog"]')), WAIT_MS);
  await dialog.findElement(By.xpath('.//button[normalize-space(.)="Continue"]')).click();
  await waitFor(async () => (await boxes()).length > 0 && (await boxes()).every((b) => /^t\d+$/.test(b)), "the far drawing's boxes");
  const zoomIn = await driver().findElement(By.css(".react-flow__controls-zoomin"));
  await waitFor(async () => (await zoom()) >= 0.5 || (await zoomIn.click(), false), "the view zoomed in");
  const shown = () =>
    driver().executeScript(`return [...document.querySelectorAll(".diagram-node")].map((n) => n.dataset.table).sort();`);
  // The overview draws every box the canvas holds.
  const held = () => driver().executeScript(`return document.querySelectorAll(".react-flow__minimap-node").length;`);
  await waitFor(async () => (await shown()).length > 0 && (await held()) > 0, "the real boxes about the view");
  const first = await shown();
  const heldFirst = await held();
  assert.ok(heldFirst < LARGE_TABLES / 2, `the canvas holds ${heldFirst} of ${LARGE_TABLES} boxes`);
  await waitFor(async () => (await driver().findElements(By.css(".diagram-edge"))).length > 0, "the lines of the boxes in view");

  // A box dragged by its title follows the pointer all the way: the canvas keeps it while its
  // moves change the diagram's boxes.
  const dragged = await driver().executeScript(`
    const pane = document.querySelector(".diagram-canvas").getBoundingClientRect();
    const inside = [...document.querySelectorAll(".diagram-node")].find((node) => {
      const title = node.querySelector(".diagram-node__title").getBoundingClientRect();
      return title.left > pane.left && title.top > pane.top && title.right + 150 < pane.right && title.bottom < pane.bottom;
    });
    return inside?.dataset.table ?? null;`);
  assert.ok(dragged, "a box whose title is in the pane, with room on its right");
  const placeOf = () =>
    driver().executeScript(
      `const node = document.querySelector('.react-flow__node[data-id="' + arguments[0] + '"]');
       return node && node.getBoundingClientRect().left;`,
      dragged,
    );
  const before = await placeOf();
  const title = await driver().findElement(By.css(`.diagram-node[data-table="${dragged}"] .diagram-node__title`));
  let move = driver().actions().move({ origin: title }).press();
  for (let i = 0; i < 6; i++) move = move.move({ origin: Origin.POINTER, x: 20, y: 0 }).pause(50);
  await move.release().perform();
  await waitFor(async () => {
    const after = await placeOf();
    return after !== null && after - before >= 100;
  }, `${dragged} dragged 120 px to the right`);

  // Dragged by most of its width, from a point of the pane that no box covers.
  const start = await driver().executeScript(`
    const pane = document.querySelector(".diagram-canvas").getBoundingClientRect();
    for (let y = pane.top + 20; y < pane.bottom - 20; y += 7)
      for (let x = pane.left + pane.width * 0.8; x < pane.right - 20; x += 7)
        if (document.elementFromPoint(x, y)?.classList.contains("react-flow__pane")) return { x: Math.round(x), y: Math.round(y), width: pane.width };
    return null;`);
  assert.ok(start, "an empty point of the pane");
  const distance = Math.round(start.width * 0.7);
  let drag = driver().actions().move({ x: start.x, y: start.y }).press();
  for (let i = 0; i < 7; i++) drag = drag.move({ origin: Origin.POINTER, x: -Math.round(distance / 7), y: 0 }).pause(50);
  await drag.release().perform();
  await waitFor(async () => {
    const now = await shown();
    return now.length > 0 && now.some((table) => !first.includes(table));
  }, "other real boxes after the view moved");
  assert.ok((await held()) < LARGE_TABLES / 2, "the canvas still holds only the boxes about the view");
});
