// The table form in the real window, on an SQLite connection: how long a key press in a column
// name takes to be painted in the form of a 500-column table beside a 5-column one. A keystroke
// should draw its own row again, not every row. The two forms take turns, so a change in the
// machine's load falls on both.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { invoke, startApp, waitFor } from "../../e2e/harness.mjs";
import { menuEntry, openWorkspace } from "../../e2e/support/workspace.mjs";
import * as probes from "../query_editor/probes.mjs";
import { median, ratioLine } from "../query_editor/report.mjs";

const { By, Key, until } = createRequire(new URL("../../e2e/package.json", import.meta.url))("selenium-webdriver");

const WAIT_MS = 30_000;
const TARGET = 1.5;
const ROUNDS = 4;
const TYPING = { warmUp: 10, presses: 20 };
const SETTLE_MS = 400;
const WIDE = 500;
const NARROW = 5;

let app;
const driver = () => app.driver;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const fail = (message) => {
  throw new Error(`table form bench: ${message}`);
};

const columns = (count) => Array.from({ length: count }, (_, i) => `c${i + 1} text`).join(", ");

async function workspace() {
  const file = path.join(app.home, "bench-forms.sqlite");
  execFileSync("sqlite3", [file, `CREATE TABLE wide (${columns(WIDE)}); CREATE TABLE narrow (${columns(NARROW)});`]);
  const reply = await invoke(driver(), "create_connection", {
    input: { name: "Bench forms", db_type: "sqlite", host: file, tag_ids: [] },
  });
  if (!("ok" in reply)) fail(`create_connection: ${reply.err}`);
  await openWorkspace(driver(), "Bench forms");
  await driver().executeScript(probes.installTypingProbe);
}

// The open tabs' tooltips; a form tab's names its table.
const tabTitles = () =>
  driver().executeScript(`return [...document.querySelectorAll('.tab-bar [role="tab"]')].map((t) => t.getAttribute("title"));`);
const activeTitle = () =>
  driver().executeScript(`return document.querySelector('.tab-bar [role="tab"][aria-selected="true"]')?.getAttribute("title");`);

/** Opens the table's form; returns its tab's tooltip. */
async function openForm(table, count) {
  await menuEntry(driver(), table, "Edit Table…");
  await waitFor(
    async () => (await driver().executeScript(`return document.querySelectorAll(".table-form__row").length;`)) === count,
    `${count} rows in ${table}'s form`,
  );
  return activeTitle();
}

async function showForm(title) {
  const index = (await tabTitles()).indexOf(title);
  if (index < 0) {
    const page = await driver().executeScript(`return document.body.innerText.slice(0, 600);`);
    fail(`no tab ${title} among ${JSON.stringify(await tabTitles())}; the page shows ${JSON.stringify(page)}`);
  }
  await (await driver().findElements(By.css('.tab-bar [role="tab"]')))[index].click();
  await waitFor(async () => (await activeTitle()) === title, `the tab ${title}`);
}

/** Key presses at the end of the first column's name, one at a time. */
async function typeIn(title, samples) {
  await showForm(title);
  const field = await driver().wait(until.elementLocated(By.css('input[aria-label="Column 1 name"]')), WAIT_MS);
  await field.click();
  await field.sendKeys(Key.END);
  const before = await field.getAttribute("value");
  const keys = "abcdefghijklmnopqrstuvwxyz0123".slice(0, TYPING.warmUp + TYPING.presses);
  for (const [i, key] of [...keys].entries()) {
    if (i === TYPING.warmUp) {
      await sleep(SETTLE_MS);
      await driver().executeScript(probes.clearTypingSamples);
    }
    await field.sendKeys(key);
    if (i >= TYPING.warmUp) {
      const got = await driver().executeAsyncScript(probes.awaitTypingSamples, i - TYPING.warmUp + 1);
      if (got.length !== i - TYPING.warmUp + 1) fail(`a key press in ${title} was never painted`);
      if (i + 1 === keys.length) samples.push(...got);
    }
  }
  const after = await field.getAttribute("value");
  if (after !== before + keys) fail(`typing in ${title} left ${JSON.stringify(after)}`);
  // Back to the name it had, for the next round. The chord goes in a call of its own: keys sent
  // after it in the same call arrive with Control still held, and Control+W closes the tab.
  await field.sendKeys(Key.chord(Key.CONTROL, "a"));
  await field.sendKeys(Key.BACK_SPACE);
  await field.sendKeys(before);
  const restored = await field.getAttribute("value");
  if (restored !== before) fail(`the name in ${title} came back as ${JSON.stringify(restored)}`);
}

async function main() {
  if (!process.env.DISPLAY) fail("needs a display (scripts/run-bench starts one)");
  app = await startApp();
  try {
    await driver().manage().setTimeouts({ script: 60_000 });
    await workspace();
    const narrow = await openForm("narrow", NARROW);
    const wide = await openForm("wide", WIDE);
    const typing = { narrow: [], wide: [] };
    for (let round = 0; round < ROUNDS; round++) {
      await typeIn(narrow, typing.narrow);
      await typeIn(wide, typing.wide);
    }
    const load = fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
    console.log(
      [
        `table form, real window, SQLite; medians of ${typing.wide.length} key presses per form, load ${load}:`,
        ratioLine(`typing/${WIDE}-column form`, median(typing.wide), `typing/${NARROW}-column form`, median(typing.narrow), TARGET),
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
