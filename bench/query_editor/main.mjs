// The query editor in the real window, on an SQLite connection: how long a key press takes to
// be painted in a 10,000-line script beside a 10-line one, and how long the page spends on a
// run of a 10,000-line statement beside a one-line query showing the same page. Each case runs
// in its own query tab; the cases take turns, so a change in the machine's load falls on both.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { invoke, startApp, waitFor } from "../../e2e/harness.mjs";
import { openWorkspace } from "../../e2e/support/workspace.mjs";
import * as probes from "./probes.mjs";
import { median, ratioLine } from "./report.mjs";

// The end-to-end tests' own WebDriver client.
const { By, Key, until } = createRequire(new URL("../../e2e/package.json", import.meta.url))("selenium-webdriver");

const WAIT_MS = 30_000;
const TARGET = 1.5;
const ROUNDS = 4;
const TYPING = { warmUp: 10, presses: 20 };
const RUNS = { warmUp: 2, runs: 8 };
const TYPED = "select a, b from t where c = 1 and d like x ";
// After the last key of an edit, longer than the tab's store takes to follow the editor.
const SETTLE_MS = 400;

const script = (lines) =>
  Array.from({ length: lines }, (_, i) => `SELECT id, name, amount FROM orders WHERE id = ${i + 1} AND amount > 10;`).join("\n");
// Both statements start "VALUES (0, ": the digit at MARKER_AT is the first cell's value, changed
// before each run so that the grid painted is this run's. Both show rows 1-50 of 10,000.
const MARKER_AT = "VALUES (".length;
const valuesStatement = (rows) =>
  `VALUES (0, 'row 1'),\n${Array.from({ length: rows - 1 }, (_, i) => `(${i + 2}, 'row ${i + 2}')`).join(",\n")}`;
const oneLineQuery = (rows) =>
  `VALUES (0, 'row 1') UNION ALL SELECT i, 'row ' || i FROM (WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < ${rows}) SELECT i FROM n)`;

let app;
const driver = () => app.driver;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const content = () => driver().wait(until.elementLocated(By.css(".cm-content")), WAIT_MS);

function fail(message) {
  throw new Error(`query editor bench: ${message}`);
}

async function sqliteWorkspace() {
  const file = path.join(app.home, "bench.sqlite");
  execFileSync("sqlite3", [file, "CREATE TABLE orders (id integer PRIMARY KEY, name text, amount real)"]);
  const reply = await invoke(driver(), "create_connection", {
    input: { name: "Bench SQLite", db_type: "sqlite", host: file, tag_ids: [] },
  });
  if (!("ok" in reply)) fail(`create_connection: ${reply.err}`);
  await openWorkspace(driver(), "Bench SQLite");
  await driver().executeScript(probes.installTypingProbe);
  await driver().executeScript(probes.installRunProbe);
}

/** A new query tab holding text, pasted in; returns the tab's title. */
async function queryTab(text) {
  const tabs = await driver().findElements(By.css('[role="tab"]'));
  await driver().wait(until.elementLocated(By.css('button[aria-label="New query tab"]')), WAIT_MS).click();
  await waitFor(async () => (await driver().findElements(By.css('[role="tab"]'))).length === tabs.length + 1, "a new tab");
  await (await content()).click();
  await driver().executeScript(probes.pasteIntoEditor, text);
  const lines = text.split("\n").length;
  await (await content()).sendKeys(Key.chord(Key.CONTROL, Key.END));
  await waitFor(async () => (await driver().executeScript(probes.editorShows)).lastNumber === lines, `${lines} lines in the editor`);
  return activeTitle();
}

const activeTitle = () =>
  driver().executeScript(`return document.querySelector('[role="tab"][aria-selected="true"] .tab-bar__title')?.textContent;`);

async function showTab(title) {
  const tab = await driver().findElement(
    By.xpath(`//*[@role="tab"][.//*[contains(@class, "tab-bar__title") and normalize-space(.)="${title}"]]`),
  );
  await tab.click();
  await waitFor(async () => (await activeTitle()) === title, `the tab ${title}`);
  await content();
}

/** Key presses at the end of the tab's text, one at a time: the median time to their frame. */
async function typeIn(title, samples) {
  await showTab(title);
  const editor = await content();
  // A line, not the whole text: a click aims at the middle of what it clicks, which for a long
  // text is far below what the editor draws.
  await (await driver().findElement(By.css(".cm-content .cm-line"))).click();
  await editor.sendKeys(Key.chord(Key.CONTROL, Key.END));
  const keys = [...TYPED.repeat(Math.ceil((TYPING.warmUp + TYPING.presses) / TYPED.length))];
  let before = (await driver().executeScript(probes.editorShows)).lastLine;
  for (const [i, key] of keys.slice(0, TYPING.warmUp + TYPING.presses).entries()) {
    if (i === TYPING.warmUp) {
      await editor.sendKeys(Key.ESCAPE);
      await sleep(SETTLE_MS);
      before = (await driver().executeScript(probes.editorShows)).lastLine;
      await driver().executeScript(probes.clearTypingSamples);
    }
    await editor.sendKeys(key);
    if (i >= TYPING.warmUp) {
      const got = await driver().executeAsyncScript(probes.awaitTypingSamples, i - TYPING.warmUp + 1);
      if (got.length !== i - TYPING.warmUp + 1) fail(`a key press in ${title} was never painted`);
      if (i + 1 === TYPING.warmUp + TYPING.presses) samples.push(...got);
    }
  }
  const typed = keys.slice(TYPING.warmUp, TYPING.warmUp + TYPING.presses).join("");
  const after = (await driver().executeScript(probes.editorShows)).lastLine;
  if (after !== before + typed) fail(`typing in ${title} left ${JSON.stringify(after.slice(-60))}`);
  await editor.sendKeys(Key.ESCAPE);
}

/** Runs of the tab's text with Ctrl+Enter, each with a new marker: the page's part of each. */
async function runIn(title, textLength, samples, round) {
  await showTab(title);
  for (let i = 0; i < RUNS.warmUp + RUNS.runs; i++) {
    const marker = String((round * (RUNS.warmUp + RUNS.runs) + i + 1) % 10);
    const editor = await content();
    // One call per step: a chord's release followed by more keys in the same call is lost.
    for (const keys of [Key.chord(Key.CONTROL, Key.HOME), Key.ARROW_RIGHT.repeat(MARKER_AT), Key.chord(Key.SHIFT, Key.ARROW_RIGHT), marker, Key.ESCAPE]) {
      await editor.sendKeys(keys);
    }
    await sleep(SETTLE_MS);
    const { firstLine } = await driver().executeScript(probes.editorShows);
    if (!firstLine.startsWith(`VALUES (${marker}, `)) fail(`${title}: the marker edit left ${JSON.stringify(firstLine.slice(0, 40))}`);
    await driver().executeScript(probes.armRun, marker);
    await editor.sendKeys(Key.chord(Key.CONTROL, Key.ENTER));
    const run = await driver().executeAsyncScript(probes.awaitRun);
    if (run.failed) fail(`${title}: ${run.failed}`);
    if (run.length !== textLength) fail(`${title}: ${run.length} characters left the page, not ${textLength}`);
    if (i >= RUNS.warmUp) samples.push({ leaving: run.sent - run.pressed, drawing: run.painted - run.replied });
  }
}

const pageTime = (run) => run.leaving + run.drawing;
const parts = (runs, part) => `${median(runs.map((run) => run[part])).toFixed(2)} ms`;

async function main() {
  if (!process.env.DISPLAY) fail("needs a display (scripts/run-bench starts one)");
  app = await startApp();
  try {
    // Longer than the page's own bounds on waiting, so that those report what went wrong.
    await driver().manage().setTimeouts({ script: 60_000 });
    await sqliteWorkspace();
    const small = await queryTab(script(10));
    const large = await queryTab(script(10_000));
    const oneLine = oneLineQuery(10_000);
    const statement = valuesStatement(10_000);
    const oneLineTab = await queryTab(oneLine);
    const statementTab = await queryTab(statement);

    const typing = { small: [], large: [] };
    const running = { oneLine: [], statement: [] };
    for (let round = 0; round < ROUNDS; round++) {
      await typeIn(small, typing.small);
      await typeIn(large, typing.large);
      await runIn(oneLineTab, oneLine.length, running.oneLine, round);
      await runIn(statementTab, statement.length, running.statement, round);
    }
    const load = fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
    console.log(
      [
        `query editor, real window, SQLite; medians of ${typing.large.length} key presses and ${running.statement.length} runs per case, load ${load}:`,
        ratioLine("typing/10000-line script", median(typing.large), "typing/10-line script", median(typing.small), TARGET),
        ratioLine("run/10000-line VALUES", median(running.statement.map(pageTime)), "run/one-line query", median(running.oneLine.map(pageTime)), TARGET),
        `  of which Ctrl+Enter to the request leaving the page: ${parts(running.statement, "leaving")} beside ${parts(running.oneLine, "leaving")};` +
          ` reply to the painted grid: ${parts(running.statement, "drawing")} beside ${parts(running.oneLine, "drawing")}`,
      ].join("\n"),
    );
  } finally {
    await app.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
