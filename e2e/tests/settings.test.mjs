import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { execFileSync, spawn } from "node:child_process";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { invoke, startApp, waitFor, waitForAppRoot } from "../harness.mjs";

const WAIT_MS = 30_000;
const DEMO = "Marovent Demo (SQLite)";
let app;
let answerer;
before(async () => {
  app = await startApp();
  answerer = path.join(app.home, "answer-file-dialog");
  const source = new URL("../support/answer-file-dialog.c", import.meta.url).pathname;
  execFileSync("cc", ["-o", answerer, source, "-lX11", "-lXtst"]);
});
after(async () => {
  await app?.stop();
});

async function ok(cmd, args) {
  const reply = await invoke(app.driver, cmd, args);
  assert.ok("ok" in reply, `${cmd}: ${reply.err}`);
  return reply.ok;
}

const button = (name) => By.xpath(`//button[normalize-space(.)="${name}"]`);
const byLabel = (label) => By.css(`[aria-label="${label}"]`);

async function openSettings(tab = "General") {
  const { driver } = app;
  await driver.navigate().refresh();
  await waitForAppRoot(driver);
  await (await driver.wait(until.elementLocated(button("Settings")), WAIT_MS)).click();
  await (await driver.wait(until.elementLocated(By.xpath(`//*[@role="tab"][normalize-space(.)="${tab}"]`)), WAIT_MS)).click();
  await driver.wait(until.elementLocated(By.xpath(`//h2[normalize-space(.)="${tab}"]`)), WAIT_MS);
}

async function selectOption(label, value) {
  const select = await app.driver.wait(until.elementLocated(By.xpath(`//label[normalize-space(.)="${label}"]/following::select[1]`)), WAIT_MS);
  await select.findElement(By.css(`option[value="${value}"]`)).click();
}

async function stored(key) {
  return (await ok("get_settings"))[key];
}

test("theme, page size and editor font are written as those exact texts", async () => {
  const { driver } = app;
  await openSettings("General");
  await driver.findElement(By.xpath('//*[@role="radio"][normalize-space(.)="Light"]')).click();
  await waitFor(async () => (await stored("theme")) === "light", "theme light");
  await waitFor(
    async () => driver.executeScript('return document.documentElement.classList.contains("light")'),
    "the light class",
  );
  await selectOption("Rows per page", "200");
  await waitFor(async () => (await stored("table_page_size")) === 200, "page size 200");

  await openSettings("Editor");
  await selectOption("Font family", "JetBrains Mono");
  await selectOption("Font size", "16");
  await waitFor(async () => (await stored("editor_font_family")) === "JetBrains Mono", "font family");
  await waitFor(async () => (await stored("editor_font_size")) === 16, "font size 16");
});

test("a recorded shortcut replaces the default and works on the home view", async () => {
  const { driver } = app;
  await openSettings("Shortcuts");
  const pencil = await driver.findElement(byLabel("Record shortcut for Open command palette / search"));
  await driver.executeScript("arguments[0].click()", pencil);
  await driver.wait(until.elementLocated(By.xpath('//kbd[normalize-space(.)="Listening…"]')), WAIT_MS);
  await driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys("j").keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
  await waitFor(async () => (await stored("shortcuts")).command_palette === "Ctrl+Shift+J", "the stored combination");
  await driver.wait(until.elementLocated(button("Ctrl+Shift+J")), WAIT_MS);

  await driver.findElement(button("Back")).click();
  const search = await driver.wait(until.elementLocated(By.css('input[placeholder^="Search connections"]')), WAIT_MS);
  const focused = () => driver.executeScript("return document.activeElement === arguments[0]", search);
  await driver.findElement(By.css("body")).click();
  await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  assert.equal(await focused(), false, "the default no longer answers");
  await driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys("j").keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
  await waitFor(focused, "the search field to take focus");
});

function answerNextDialog(mode, file) {
  const child = spawn(answerer, [mode, file], { stdio: "inherit" });
  return new Promise((resolve) => child.on("exit", resolve));
}

async function toastTexts() {
  return app.driver.executeScript(
    "return [...document.querySelectorAll('[data-toast-type]')].map((t) => t.textContent)",
  );
}

test("export then import of settings restores a changed value", async () => {
  const { driver } = app;
  const file = path.join(app.home, "marovent-settings.json");
  await ok("update_setting", { key: "table_page_size", value: "500" });
  await openSettings("General");
  let answered = answerNextDialog("save", file);
  await driver.findElement(button("Export settings")).click();
  assert.equal(await answered, 0, "the save dialog was answered");
  await waitFor(async () => (await toastTexts()).includes("Settings exported"), "the export toast");
  assert.equal(fs.readFileSync(file, "utf8"), await ok("export_settings"));

  await ok("update_setting", { key: "table_page_size", value: "50" });
  answered = answerNextDialog("open", file);
  await driver.findElement(button("Import settings")).click();
  assert.equal(await answered, 0, "the open dialog was answered");
  await waitFor(async () => (await toastTexts()).includes("Settings imported"), "the import toast");
  assert.equal(await stored("table_page_size"), 500);
  const select = await driver.findElement(By.xpath('//label[normalize-space(.)="Rows per page"]/following::select[1]'));
  assert.equal(await select.getAttribute("value"), "500");
});

test('"Re-add demo" brings back a deleted demo connection', async () => {
  const { driver } = app;
  // Start-up normally makes it; make sure, so that there is one to delete.
  await ok("recreate_demo_db");
  const demo = (await ok("get_connections")).find((c) => c.name === DEMO);
  assert.ok(demo, "a demo connection to delete");
  await ok("delete_connection", { id: demo.id });
  await openSettings("General");
  await driver.findElement(button("Re-add demo")).click();
  await waitFor(
    async () => (await toastTexts()).includes("Demo database connection re-created."),
    "the reply toast",
  );
  const again = (await ok("get_connections")).filter((c) => c.name === DEMO);
  assert.equal(again.length, 1);
  assert.notEqual(again[0].id, demo.id);
});
