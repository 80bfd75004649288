// The program at the sizes real databases reach, in the real window on PostgreSQL: each action
// on a big fixture beside the same action on a small one, in the same run, timed in the page
// from the action to the frame that paints its result, with the longest gap between frames
// meanwhile (from requestAnimationFrame timestamps) and the PSS of all the program's processes.
// psql's time for the same data is printed beside where it applies.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import { invoke, startApp } from "../../e2e/harness.mjs";
import { openWorkspace, pg, psql } from "../../e2e/support/workspace.mjs";
import { median } from "../query_editor/report.mjs";
import * as probe from "./probe.mjs";
import { programPss } from "./pss.mjs";

const { By, until } = createRequire(new URL("../../e2e/package.json", import.meta.url))("selenium-webdriver");

const DATABASE = `bench_scale_${process.pid}`;
const WAIT_MS = 60_000;
// What the issue holds the program to.
const TARGET_RATIO = 5;
const TARGET_GAP_MS = 200;
const DIAGRAM_MS = 15_000;
const DIAGRAM_PSS = 1.5 * 1024 ** 3;
const TABS_PSS_RATIO = 1.2;
// Beyond these the program is stopped, so that a failing build cannot take the machine.
const GIVE_UP_MS = 120_000;
const GIVE_UP_PSS = 4 * 1024 ** 3;
const ROUNDS = 3;
const DIAGRAM = { tables: 1000, keys: 8, columns: 10 };
// The schema of tens of thousands of tables: drawn only where the view is.
const HUGE_DIAGRAM = { tables: 50_000, keys: 2, columns: 10 };
const HUGE_WATCH_MS = 10_000;
// Then zoomed in from the fitted view, far enough for the real boxes, and watched again.
const HUGE_ZOOM_IN_WATCH_MS = 8000;
const HUGE_FIRST_FRAME_MS = 15_000;
// The memory left after leaving the diagram, beside what the program held before it.
const LEFT_PSS_RATIO = 1.2;
// Tables made a transaction: each takes locks until its transaction ends.
const FIXTURE_BATCH = 1000;
const EXPLORER_TABLES = 10_000;
const WIDE_COLUMNS = 1000;
const BIG_CELL_BYTES = 20 * 1024 * 1024;
const TAB_ROUNDS = 100;
// Grid pages through the bridge: twenty 1,000-row page turns of a six-column table, in rounds
// beside psql's.
const TURNS = { pages: 20, size: 1000, rounds: 15 };
const TURNS_RATIO = 1.5;

let app;
let connectionId;
const driver = () => app.driver;
const fail = (message) => {
  throw new Error(`scale bench: ${message}`);
};

// ---- Fixtures, made with psql -------------------------------------------------------------

function seeded() {
  let seed = 7;
  return () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
}

/** The statements of a schema of `tables` tables, each with `keys` foreign keys to earlier ones, in batches. */
function diagramSchemaBatches(schema, tables, keys) {
  const next = seeded();
  const batches = [[`CREATE SCHEMA ${schema};`]];
  for (let i = 0; i < tables; i++) {
    const refs = [];
    for (let k = 0; k < Math.min(i, keys); k++) refs.push(`, ref_${k} integer REFERENCES ${schema}.t${Math.floor(next() * i)}(id)`);
    const plain = Array.from({ length: DIAGRAM.columns - 2 }, (_, c) => `, c${c} text`).join("");
    if (batches.at(-1).length >= FIXTURE_BATCH) batches.push([]);
    batches.at(-1).push(`CREATE TABLE ${schema}.t${i} (id integer PRIMARY KEY, name text${plain}${refs.join("")});`);
  }
  return batches.map((lines) => lines.join("\n"));
}

function manyTables(schema, count) {
  const lines = [`CREATE SCHEMA ${schema};`];
  for (let i = 0; i < count; i++) lines.push(`CREATE TABLE ${schema}.${schema}_${String(i).padStart(5, "0")} (id integer);`);
  return lines.join("\n");
}
const firstOf = (schema) => `${schema}_00000`;

function wideTable(name, columns) {
  const list = Array.from({ length: columns }, (_, c) => `c${c} text`).join(", ");
  const values = Array.from({ length: columns }, (_, c) => `'v' || g || '_${c}'`).join(", ");
  // The key is named so that no default sort applies: the first row is the first inserted.
  return `CREATE TABLE ${name} (code integer PRIMARY KEY, ${list});
          INSERT INTO ${name} SELECT g, ${values} FROM generate_series(1, 50) g;`;
}

function cellsTable(name, bytes) {
  const keys = Math.max(1, Math.floor(bytes / 210));
  return `CREATE TABLE ${name} (code integer PRIMARY KEY, body text, doc jsonb);
          INSERT INTO ${name} VALUES (1, repeat('0123456789', ${Math.ceil(bytes / 10)}),
            (SELECT jsonb_object_agg('key' || g, repeat('v', 200)) FROM generate_series(1, ${keys}) g));`;
}

function turnsTable(name) {
  return `CREATE TABLE ${name} (id int4 PRIMARY KEY, name text, qty int4, price numeric(10,2), at timestamptz, active bool);
          INSERT INTO ${name} SELECT i, 'item ' || i || ' of Zürich', i % 1000, i / 100.0,
            timestamptz '2024-01-01 00:00:00+00' + i * interval '1 minute', i % 2 = 0
          FROM generate_series(1, ${2 * TURNS.pages * TURNS.size}) i;`;
}

function makeFixtures(only) {
  psql("postgres", `DROP DATABASE IF EXISTS ${DATABASE}; CREATE DATABASE ${DATABASE};`);
  const steps = [
    ...diagramSchemaBatches("diagram_big", DIAGRAM.tables, DIAGRAM.keys),
    ...diagramSchemaBatches("diagram_small", 10, 2),
    ...(only.includes("huge") ? diagramSchemaBatches("diagram_huge", HUGE_DIAGRAM.tables, HUGE_DIAGRAM.keys) : []),
    manyTables("many", EXPLORER_TABLES),
    manyTables("few", 10),
    wideTable("public.wide", WIDE_COLUMNS),
    wideTable("public.narrow", 10),
    cellsTable("public.big_cells", BIG_CELL_BYTES),
    cellsTable("public.small_cells", 1000),
    turnsTable("public.turns"),
  ];
  for (const sql of steps) psql(DATABASE, `BEGIN;\n${sql}\nCOMMIT;`);
}

/** psql's own time for one run of `input` on the fixture, its output written and dropped, in ms. */
function psqlOnceMs(input) {
  const args = ["-X", "-q", "-o", "/dev/null", "-h", pg.host, "-p", String(pg.port), "-U", pg.user, "-d", DATABASE, ...input];
  const env = { ...process.env, PGPASSWORD: pg.password, PGSSLMODE: "disable" };
  const start = performance.now();
  execFileSync("psql", args, { env, stdio: "ignore" });
  return performance.now() - start;
}

/** psql's own time for a statement on the fixture, in ms (the median of three). */
function psqlMs(sql, input = ["-c", sql]) {
  return median([0, 1, 2].map(() => psqlOnceMs(input)));
}

// ---- Measuring ----------------------------------------------------------------------------

/**
 * Runs `action` in the page and waits for `done` there: the time from the action to the frame
 * painted after `done` holds, the longest gap between frames meanwhile, and the peak PSS of all
 * the program's processes (sampled from here). Past the give-up bounds the program is ended.
 */
async function measure(action, done, arg = null) {
  const sampler = programPss.sampler(app, GIVE_UP_PSS);
  const start = Date.now();
  let result;
  try {
    // The functions go in the script's own text: the page's policy refuses to make code from a string.
    const script = `(${probe.timeAction})(${action}, ${done}, arguments[0], arguments[1], arguments[arguments.length - 1]);`;
    result = await driver().executeAsyncScript(script, arg, GIVE_UP_MS);
  } catch (error) {
    result = { failed: sampler.gaveUp ? `stopped at ${gib(sampler.peak)} of PSS` : String(error.message ?? error).split("\n")[0] };
  } finally {
    sampler.stop();
  }
  return { ...result, peak: sampler.peak, wall: Date.now() - start };
}

const gib = (bytes) => `${(bytes / 1024 ** 3).toFixed(2)} GB`;
const mib = (bytes) => `${Math.round(bytes / 1024 ** 2)} MB`;
const shown = (ms) => (ms === undefined ? "—" : ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`);

async function medianOf(rounds, once) {
  const runs = [];
  for (let i = 0; i < rounds; i++) runs.push(await once(i));
  const failed = runs.find((run) => run.failed);
  if (failed) return failed;
  return {
    ms: median(runs.map((run) => run.ms)),
    gap: Math.max(...runs.map((run) => run.gap)),
    peak: Math.max(...runs.map((run) => run.peak)),
  };
}

const lines = [];
// `ratioTarget` false: the big case reads a whole 20 MB value, which no small one can match.
function report(action, big, small, extra = "", ratioTarget = true) {
  const ratio = big.failed || small.failed ? null : big.ms / small.ms;
  const verdict = (ok) => (ok ? "met" : "MISSED");
  const parts = [
    big.failed ? `big ${big.failed}` : `big ${shown(big.ms)}`,
    small.failed ? `small ${small.failed}` : `small ${shown(small.ms)}`,
    ratio === null
      ? "ratio —"
      : ratioTarget
        ? `ratio ${ratio.toFixed(2)} (target <= ${TARGET_RATIO}: ${verdict(ratio <= TARGET_RATIO)})`
        : `ratio ${ratio.toFixed(2)} (no target)`,
    big.gap === undefined ? "" : `longest frame gap ${shown(big.gap)} (target <= ${TARGET_GAP_MS} ms: ${verdict(big.gap <= TARGET_GAP_MS)})`,
    `peak PSS ${mib(big.peak ?? 0)}`,
    extra,
  ];
  lines.push(`  ${action}: ${parts.filter(Boolean).join("; ")}`);
}

// ---- The actions --------------------------------------------------------------------------

const railTo = (label) => driver().wait(until.elementLocated(By.css(`.viewer-rail button[aria-label="${label}"]`)), WAIT_MS).click();

// A picker still loading its list would take the choice as none: the action waits for it.
const pickerReady = (scope, schema) =>
  driver().wait(() => driver().executeScript(probe.pickerOffers, { scope, schema }), WAIT_MS, `the schema picker to list ${schema}`);

async function chooseSchema(schema, firstTable) {
  await pickerReady(".viewer-explorer", schema);
  const chosen = await measure(probe.chooseSchemaAction, probe.explorerShowsDone, { schema, firstTable });
  if (chosen.failed) chosen.failed += ` (choosing ${schema}, the explorer showed ${await driver().executeScript(probe.explorerState)})`;
  return chosen;
}

async function explorerCases() {
  await railTo("Explorer");
  const big = await medianOf(ROUNDS, async () => {
    await chooseSchema("few", firstOf("few"));
    return chooseSchema("many", firstOf("many"));
  });
  const small = await medianOf(ROUNDS, async () => {
    await chooseSchema("many", firstOf("many"));
    return chooseSchema("few", firstOf("few"));
  });
  report(`choose a schema of ${EXPLORER_TABLES.toLocaleString("en-US")} tables, explorer painted (small: 10 tables)`, big, small,
    `\\dt in psql ${shown(psqlMs("\\dt many.*"))}`);

  // The filter: each keystroke, and clearing it, with the big list and the small one.
  const filterCase = async (schema) => {
    await chooseSchema(schema, firstOf(schema));
    await driver().executeScript(probe.openFilter);
    const typed = `${schema}_0000`;
    const keys = await medianOf(5, (i) =>
      measure(probe.typeInFilterAction, probe.explorerShowsDone, { text: typed.slice(0, schema.length + 2 + i), firstTable: firstOf(schema) }),
    );
    const clear = await medianOf(ROUNDS, async () => {
      await measure(probe.typeInFilterAction, probe.explorerShowsDone, { text: `${schema}_00009`, firstTable: `${schema}_00009` });
      return measure(probe.clearFilterAction, probe.explorerShowsDone, { firstTable: firstOf(schema) });
    });
    return { keys, clear };
  };
  const bigFilter = await filterCase("many");
  const smallFilter = await filterCase("few");
  report("each filter keystroke", bigFilter.keys, smallFilter.keys);
  report("clear the explorer's filter", bigFilter.clear, smallFilter.clear);
}

async function closeTab() {
  await driver().executeScript(probe.closeActiveTab);
  await driver().executeScript(probe.confirmTabClose);
}

async function openTableCase(table, done, arg) {
  const opened = await measure(probe.openTableAction, done, { table, ...arg });
  await closeTab();
  return opened;
}

async function gridCases() {
  await chooseSchema("public", "big_cells");
  const wideDone = (table) => ({ cell: "v1_0", table });
  const big = await medianOf(ROUNDS, () => openTableCase("wide", probe.gridShowsDone, wideDone("wide")));
  const small = await medianOf(ROUNDS, () => openTableCase("narrow", probe.gridShowsDone, wideDone("narrow")));
  report(`open a ${WIDE_COLUMNS.toLocaleString("en-US")}-column table (small: 10 columns)`, big, small,
    `psql ${shown(psqlMs("SELECT * FROM wide ORDER BY code LIMIT 50"))}`);

  const cellsDone = (table) => ({ cell: "0123456789", table });
  const bigCells = await medianOf(ROUNDS, () => openTableCase("big_cells", probe.gridShowsDone, cellsDone("big_cells")));
  const smallCells = await medianOf(ROUNDS, () => openTableCase("small_cells", probe.gridShowsDone, cellsDone("small_cells")));
  report("open a table with a 20 MB text and a 20 MB JSON cell (small: 1 kB cells)", bigCells, smallCells,
    `psql whole row ${shown(psqlMs("SELECT * FROM big_cells"))}`);

  // The JSON viewer and the cell editor on the big cells, beside the small ones.
  const cellOpen = async (table, bytes) => {
    await measure(probe.openTableAction, probe.gridShowsDone, { table, cell: "0123456789" });
    const viewer = await measure(probe.openJsonViewerAction, probe.jsonViewerShowsDone, {});
    await driver().executeScript(probe.pressEscape);
    const editor = await measure(probe.openEditorAction, probe.editorHoldsDone, { length: bytes });
    await driver().executeScript(probe.pressEscape);
    await closeTab();
    return { viewer, editor };
  };
  const bigOpen = await cellOpen("big_cells", 10 * Math.ceil(BIG_CELL_BYTES / 10));
  const smallOpen = await cellOpen("small_cells", 1000);
  report("then open its JSON viewer, the whole document read", bigOpen.viewer, smallOpen.viewer, "", false);
  report("then open its cell editor, holding the whole text", bigOpen.editor, smallOpen.editor, "", false);
}

/** The load averages of the last 1, 5 and 15 minutes, as /proc/loadavg gives them. */
const loadNow = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

/** `items` in an order drawn from `random`. */
function shuffled(items, random) {
  const out = [...items];
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

async function pagesCase() {
  // The explorer lists the schema once the workspace's connection is open.
  await pickerReady(".viewer-explorer", "public");
  let sql = "";
  for (let page = 0; page < TURNS.pages; page++)
    sql += `SELECT id, name, qty, price, at, active FROM public.turns ORDER BY id LIMIT ${TURNS.size} OFFSET ${page * TURNS.size};\n`;
  const file = `/tmp/bench-scale-${process.pid}.sql`;
  fs.writeFileSync(file, sql);
  // Each round runs ours and psql's once, in an order drawn anew, so that a busy spell of the
  // shared machine falls on both alike; the first round of each only warms up.
  const ours = [];
  const reference = [];
  const sides = {
    ours: async () => {
      const got = await driver().executeAsyncScript(probe.pageTurns, { connectionId, table: "turns", ...TURNS, rounds: 1 });
      if (got.failed) fail(`page turns: ${got.failed}`);
      return got.times[0];
    },
    psql: async () => psqlOnceMs(["-f", file]),
  };
  const random = seeded();
  const loadBefore = loadNow();
  try {
    for (let round = 0; round <= TURNS.rounds; round++) {
      for (const side of shuffled(Object.keys(sides), random)) {
        const ms = await sides[side]();
        if (round > 0) (side === "ours" ? ours : reference).push(ms);
      }
    }
  } finally {
    fs.rmSync(file, { force: true });
  }
  const ratio = median(ours) / median(reference);
  const spread = (times) => `${shown(Math.min(...times))}–${shown(Math.max(...times))}`;
  lines.push(
    `  ${TURNS.pages} page turns of ${TURNS.size.toLocaleString("en-US")} rows through the bridge (no count), medians of ${TURNS.rounds} ` +
      `rounds each, ours and psql's in shuffled order: ${shown(median(ours))} (${spread(ours)}) beside psql's same SELECTs in one session ` +
      `${shown(median(reference))} (${spread(reference)}), ratio ${ratio.toFixed(2)} (target <= ${TURNS_RATIO}: ${ratio <= TURNS_RATIO ? "met" : "MISSED"}); ` +
      `load ${loadBefore} before, ${loadNow()} after`,
  );
}

async function diagramCases() {
  await railTo("Schema Visualizer");
  const draw = async (schema, tables) => {
    await pickerReady(".diagram", schema);
    const drawn = await measure(probe.chooseSchemaInDiagramAction, probe.diagramDrawnDone, { schema, tables, confirm: tables > 200 });
    const continued = await driver().executeScript(probe.takeContinued);
    // A large schema is timed from "Continue".
    return continued === null || drawn.failed ? drawn : { ...drawn, ms: drawn.end - continued };
  };
  const small = await draw("diagram_small", 10);
  const big = await draw("diagram_big", DIAGRAM.tables);
  const drawnOk = !big.failed && big.ms <= DIAGRAM_MS && big.peak <= DIAGRAM_PSS;
  report(
    `schema diagram, ${DIAGRAM.tables.toLocaleString("en-US")} tables with ${DIAGRAM.keys} foreign keys each, after "Continue" (small: 10 tables)`,
    big,
    small,
    `drawn within ${DIAGRAM_MS / 1000} s and ${gib(DIAGRAM_PSS)}: ${drawnOk ? "met" : "MISSED"}; \\d of all in psql ${shown(psqlMs("\\d diagram_big.*"))}`,
  );
}

async function hugeDiagramCase() {
  await railTo("Explorer");
  await chooseSchema("few", firstOf("few"));
  const settle = () => new Promise((resolve) => setTimeout(resolve, 5000));
  await settle();
  const before = programPss.total(app);
  if (process.env.BENCH_SCALE_TRACE) console.log("before:", JSON.stringify(programPss.byProcess(app)));
  await railTo("Schema Visualizer");
  await pickerReady(".diagram", "diagram_huge");
  const { tables } = HUGE_DIAGRAM;
  const first = await measure(probe.chooseSchemaInDiagramAction, probe.diagramDrawnDone, { schema: "diagram_huge", tables, confirm: true, inView: true });
  const continued = await driver().executeScript(probe.takeContinued);
  // Then the drawing as it goes on, its frames watched for a while.
  const watched = first.failed ? first : await measure(probe.noAction, probe.timePassedDone, { ms: HUGE_WATCH_MS });
  const peak = Math.max(first.peak ?? 0, watched.peak ?? 0);
  if (process.env.BENCH_SCALE_TRACE) console.log("drawn:", JSON.stringify(programPss.byProcess(app)));
  await railTo("Explorer");
  await settle();
  const after = programPss.total(app);
  if (process.env.BENCH_SCALE_TRACE) console.log("left:", JSON.stringify(programPss.byProcess(app)));
  // Leaving puts the explorer on the diagram's schema, 50,000 tables it lists and holds; taken
  // again back on the schema it showed before, the program is in the state it was measured in.
  await chooseSchema("few", firstOf("few"));
  await settle();
  const back = programPss.total(app);
  if (process.env.BENCH_SCALE_TRACE) console.log("back:", JSON.stringify(programPss.byProcess(app)));
  // Drawn again, then zoomed in from the fitted view far enough for the real boxes: after the
  // memory left by leaving is read, which a view zoomed in would raise.
  await railTo("Schema Visualizer");
  const again = await measure(probe.chooseSchemaInDiagramAction, probe.diagramDrawnDone, { schema: "diagram_huge", tables, confirm: true, inView: true });
  await driver().executeScript(probe.takeContinued);
  const zoomed = again.failed ? again : await measure(probe.zoomInAction, probe.timePassedDone, { ms: HUGE_ZOOM_IN_WATCH_MS, clicks: 10 });
  const held = zoomed.failed ? null : await driver().executeScript(probe.boxesHeld);
  const firstMs = first.failed ? undefined : first.end - continued;
  const gap = first.failed || watched.failed ? undefined : Math.max(first.gap, watched.gap);
  const verdict = (ok) => (ok ? "met" : "MISSED");
  const parts = [
    first.failed ? `first frame ${first.failed}` : `first frame with boxes in view ${shown(firstMs)} after "Continue" (target <= ${HUGE_FIRST_FRAME_MS / 1000} s: ${verdict(firstMs <= HUGE_FIRST_FRAME_MS)})`,
    gap === undefined
      ? ""
      : `longest frame gap ${shown(gap)} (target <= ${TARGET_GAP_MS} ms: ${verdict(gap <= TARGET_GAP_MS)}; until the first frame ${shown(first.gap)}, ` +
        `then over ${HUGE_WATCH_MS / 1000} s ${shown(watched.gap)})`,
    zoomed.failed
      ? `zoomed in ${zoomed.failed}`
      : `zoomed in, longest frame gap over ${HUGE_ZOOM_IN_WATCH_MS / 1000} s ${shown(zoomed.gap)} with ${held} boxes held by the canvas, PSS ${mib(zoomed.peak)}`,
    `peak PSS ${mib(peak)} (target <= ${gib(DIAGRAM_PSS)}: ${verdict(peak <= DIAGRAM_PSS)})`,
    `PSS before ${mib(before)}, after leaving ${mib(after)}, ratio ${(after / before).toFixed(2)} (target <= ${LEFT_PSS_RATIO}: ${verdict(after / before <= LEFT_PSS_RATIO)})` +
      `, the explorer back on the schema it showed before ${mib(back)}, ratio ${(back / before).toFixed(2)}`,
  ];
  lines.push(`  schema diagram, ${tables.toLocaleString("en-US")} tables with ${HUGE_DIAGRAM.keys} foreign keys each: ${parts.filter(Boolean).join("; ")}`);
}

async function tabsCase() {
  await railTo("Explorer");
  await chooseSchema("public", "big_cells");
  const settle = () => new Promise((resolve) => setTimeout(resolve, 5000));
  const round = async (i) => {
    const table = i % 2 ? "narrow" : "wide";
    await measure(probe.openTableAction, probe.gridShowsDone, { table, cell: "v1_0" });
    await closeTab();
    await measure(probe.openQueryTabAction, probe.queryResultDone, { sql: `SELECT g, 'row ' || g FROM generate_series(1, 500) g -- ${i}` });
    await closeTab();
  };
  // The views' code loads with their first tab and stays for the program's life: the start is
  // taken after two table tabs and two query tabs have been opened and closed.
  await round(-1);
  await round(-2);
  await settle();
  const before = programPss.total(app);
  const privateBefore = programPss.privateTotal(app);
  // BENCH_SCALE_TRACE=1 prints PSS/unshared MB by process on the way.
  if (process.env.BENCH_SCALE_TRACE) console.log("before:", JSON.stringify(programPss.byProcess(app)));
  for (let i = 0; i < TAB_ROUNDS; i++) {
    await round(i);
    if (process.env.BENCH_SCALE_TRACE && i % 10 === 9) console.log(`after ${i + 1} rounds:`, JSON.stringify(programPss.byProcess(app)));
  }
  await settle();
  const after = programPss.total(app);
  const privateAfter = programPss.privateTotal(app);
  if (process.env.BENCH_SCALE_TRACE) console.log("after settling:", JSON.stringify(programPss.byProcess(app)));
  const ratio = after / before;
  lines.push(
    `  ${TAB_ROUNDS} table tabs and ${TAB_ROUNDS} query tabs opened and closed in turn: PSS ${mib(before)} → ${mib(after)}, ` +
      `ratio ${ratio.toFixed(2)} (target <= ${TABS_PSS_RATIO}: ${ratio <= TABS_PSS_RATIO ? "met" : "MISSED"}); ` +
      `unshared ${mib(privateBefore)} → ${mib(privateAfter)}, ratio ${(privateAfter / privateBefore).toFixed(2)}`,
  );
}

async function main() {
  if (!process.env.DISPLAY) fail("needs a display (scripts/run-bench starts one)");
  if (!pg.host || !pg.port || !pg.password) fail("PG_* must come from scripts/test-services");
  const only = (process.env.BENCH_SCALE_ONLY ?? "explorer,grid,pages,diagram,tabs,huge").split(",");
  makeFixtures(only);
  app = await startApp();
  try {
    await driver().manage().setTimeouts({ script: GIVE_UP_MS + 30_000 });
    const created = await invoke(driver(), "create_connection", {
      input: { name: "Bench scale", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: DATABASE, tag_ids: [] },
    });
    if (!("ok" in created)) fail(`create_connection: ${created.err}`);
    connectionId = created.ok.id;
    const saved = await invoke(driver(), "save_connection_password", { connectionId: created.ok.id, password: pg.password });
    if (!("ok" in saved)) fail(`save_connection_password: ${saved.err}`);
    await openWorkspace(driver(), "Bench scale");
    await driver().executeScript(probe.installFrameClock);

    if (only.includes("explorer")) await explorerCases();
    if (only.includes("grid")) await gridCases();
    if (only.includes("pages")) await pagesCase();
    if (only.includes("tabs")) await tabsCase();
    if (only.includes("diagram")) await diagramCases();
    if (only.includes("huge")) await hugeDiagramCase();
  } finally {
    console.log([`scale, real window, PostgreSQL; medians of ${ROUNDS} unless said, load ${loadNow()}:`, ...lines].join("\n"));
    await app.stop().catch(() => programPss.kill(app));
    psql("postgres", `DROP DATABASE IF EXISTS ${DATABASE} WITH (FORCE);`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
