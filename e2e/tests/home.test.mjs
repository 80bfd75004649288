import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { execFileSync, spawn } from "node:child_process";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { invoke, startApp, waitFor, waitForAppRoot } from "../harness.mjs";

const WAIT_MS = 30_000;
let app;
let answerer;
let popupsShown;
before(async () => {
  app = await startApp();
  answerer = path.join(app.home, "answer-file-dialog");
  const source = new URL("../support/answer-file-dialog.c", import.meta.url).pathname;
  execFileSync("cc", ["-o", answerer, source, "-lX11", "-lXtst"]);
  popupsShown = path.join(app.home, "popups-shown");
  execFileSync("cc", ["-o", popupsShown, new URL("../support/popups-shown.c", import.meta.url).pathname, "-lX11"]);
});
after(async () => {
  await app?.stop();
});

const cardSelector = (name) => By.css(`.home-card[aria-label="${name}"]`);

async function reload() {
  await app.driver.navigate().refresh();
  await waitForAppRoot(app.driver);
  await app.driver.wait(until.elementLocated(By.css(".home")), WAIT_MS);
}

async function ok(cmd, args) {
  const reply = await invoke(app.driver, cmd, args);
  assert.ok("ok" in reply, `${cmd}: ${reply.err}`);
  return reply.ok;
}

async function clickButton(name, scope = app.driver) {
  const button = await scope.findElement(By.xpath(`.//button[normalize-space(.)="${name}"]`));
  await button.click();
}

test("the first start shows the demo connection on the home view titled Marovent", async () => {
  const { driver } = app;
  await driver.wait(until.elementLocated(cardSelector("Marovent Demo (SQLite)")), WAIT_MS);
  assert.equal(await driver.getTitle(), "Marovent");
  assert.deepEqual(await invoke(driver, "plugin:window|title"), { ok: "Marovent" });
});

test("opening a card from under the pointer leaves no tooltip over the viewer", async () => {
  const { driver } = app;
  await ok("update_setting", { key: "theme", value: "dark" });
  await reload();
  const card = await driver.wait(until.elementLocated(cardSelector("Marovent Demo (SQLite)")), WAIT_MS);
  await driver.actions().move({ origin: await card.findElement(By.css(".home-connection-card__name")) }).perform();
  // Longer than the toolkit's tooltip delay.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await driver.actions().click().perform();
  await driver.wait(until.elementLocated(By.css(".viewer")), WAIT_MS);
  assert.equal(execFileSync(popupsShown).toString().trim(), "0", "a pop-up window stays over the viewer");
  await app.driver.findElement(By.css(`.viewer-rail button[aria-label="Home"]`)).click();
});

test("the light theme puts the class light on the page and paints it #FAFAFA", async () => {
  const { driver } = app;
  const appearance = () =>
    driver.executeScript(
      `return { light: document.documentElement.classList.contains("light"),
                background: getComputedStyle(document.body).backgroundColor };`,
    );
  await ok("update_setting", { key: "theme", value: "dark" });
  await reload();
  await waitFor(async () => (await appearance()).light === false, "the dark theme");
  assert.deepEqual(await appearance(), { light: false, background: "rgb(10, 10, 11)" });

  await ok("update_setting", { key: "theme", value: "light" });
  await reload();
  await waitFor(async () => (await appearance()).light === true, "the light theme");
  assert.deepEqual(await appearance(), { light: true, background: "rgb(250, 250, 250)" });
});

test("a folder is created, a connection dragged into it, and deleting the folder moves it up", async () => {
  const { driver } = app;
  const created = await ok("create_connection", {
    input: { name: "drag-me", db_type: "postgresql", host: "127.0.0.1", port: 5432, tag_ids: [] },
  });
  await reload();

  await clickButton("New Folder");
  const name = await driver.wait(until.elementLocated(By.css('input[placeholder="Folder name"]')), WAIT_MS);
  await name.sendKeys("Team", Key.ENTER);
  const folderCard = await driver.wait(until.elementLocated(cardSelector("Team")), WAIT_MS);
  const [folder] = (await ok("get_folders")).filter((f) => f.name === "Team");
  assert.ok(folder, "the folder is in the catalog");

  const card = await driver.findElement(cardSelector("drag-me"));
  await driver.actions().move({ origin: card }).perform();
  const grip = await card.findElement(By.css('[aria-label="Drag to move connection"]'));
  await driver.actions().move({ origin: grip }).press().move({ origin: folderCard }).release().perform();
  await waitFor(async () => {
    const saved = (await ok("get_connections")).find((c) => c.id === created.id);
    return saved?.folder_id === folder.id;
  }, "the connection to move into the folder");
  await driver.wait(until.stalenessOf(card), WAIT_MS);

  await folderCard.click();
  await driver.wait(until.elementLocated(cardSelector("drag-me")), WAIT_MS);
  await clickButton("Delete", await driver.findElement(By.css(".home-breadcrumb")));
  const dialog = await driver.wait(until.elementLocated(By.css('[role="dialog"]')), WAIT_MS);
  // The dialog fades in: WebDriver reads no text from it while it is still transparent.
  await waitFor(async () => /Are you sure you want to delete "Team"\?/.test(await dialog.getText()), "the confirmation text");
  await clickButton("Delete", dialog);

  await waitFor(async () => (await ok("get_folders")).every((f) => f.id !== folder.id), "the folder to go");
  const moved = (await ok("get_connections")).find((c) => c.id === created.id);
  assert.equal(moved.folder_id, null);
  await driver.wait(until.elementLocated(cardSelector("drag-me")), WAIT_MS);
  assert.equal((await driver.findElements(cardSelector("Team"))).length, 0);
});

// Answers the next native file dialog with a path, as the user would type it.
function answerNextDialog(mode, file) {
  const child = spawn(answerer, [mode, file], { stdio: "inherit" });
  return new Promise((resolve) => child.on("exit", resolve));
}

async function chooseMenuEntry(entry, mode, file) {
  const { driver } = app;
  await clickButton("Import / Export");
  const answered = answerNextDialog(mode, file);
  await clickButton(entry);
  assert.equal(await answered, 0, "the file dialog was answered");
}

async function toastTexts() {
  return app.driver.executeScript(
    "return [...document.querySelectorAll('[data-toast-type]')].map((t) => t.textContent)",
  );
}

test("connections are exported to a file and imported back with the counts shown", async () => {
  const { driver } = app;
  const exportFile = path.join(app.home, "connections.json");
  await chooseMenuEntry("Export Connections", "save", exportFile);
  await waitFor(async () => (await toastTexts()).some((t) => t.startsWith("Export")), "the export toast");
  const written = fs.readFileSync(exportFile, "utf8");
  assert.equal(written, await ok("export_connections"));
  const exported = JSON.parse(written).connections;
  assert.ok((await toastTexts()).includes(`Exported ${exported.length} connection${exported.length === 1 ? "" : "s"} to ${exportFile}`));

  // The import reads an array of small records, so the user hands back the exported
  // connections in that form, plus one without a name that is skipped.
  const importFile = path.join(app.home, "to-import.json");
  const records = exported.map(({ name, db_type, host, port, username }) => ({ name, db_type, host, port, username }));
  fs.writeFileSync(importFile, JSON.stringify([...records, { name: "", db_type: "sqlite", host: "/x.db" }]));
  const before = (await ok("get_connections")).length;
  await chooseMenuEntry("Import Connections", "open", importFile);
  const summary = `Imported ${records.length} connection${records.length === 1 ? "" : "s"}, skipped 1 (record ${records.length + 1}: missing or empty name)`;
  await waitFor(async () => (await toastTexts()).includes(summary), "the import counts");
  assert.equal((await ok("get_connections")).length, before + records.length);
  const cards = await driver.findElements(cardSelector(exported[0].name));
  assert.ok(cards.length >= 2, "the imported copy is listed after the reload");
});

test("the status check of a real PostgreSQL connection shows Online · version · latency", async (t) => {
  const { driver } = app;
  const host = process.env.PG_HOST;
  const port = Number(process.env.PG_PORT);
  const user = process.env.PG_USER;
  const password = process.env.PG_PASSWORD;
  assert.ok(host && port, "the test services give a PostgreSQL server");
  const created = await ok("create_connection", {
    input: { name: "pg-status", db_type: "postgresql", host, port, username: user, database: process.env.PG_DATABASE, tag_ids: [] },
  });
  if (password) await ok("save_connection_password", { connectionId: created.id, password });
  await reload();

  const card = await driver.wait(until.elementLocated(cardSelector("pg-status")), WAIT_MS);
  await driver.actions().move({ origin: card }).perform();
  await card.findElement(By.css('[aria-label="Connection actions"]')).click();
  const line = await card.findElement(By.css(".home-status-line"));
  await line.click();
  await waitFor(async () => (await line.getAttribute("data-status")) !== "checking", "the check to end");
  assert.match(await line.getText(), /^Online · \S.* · \d+ms$/);
  t.diagnostic(await line.getText());
});

test("Copy connection URL puts the stored password in the URL, by mouse and by keyboard", async () => {
  const { driver } = app;
  const created = await ok("create_connection", {
    input: { name: "copy-me", db_type: "postgresql", host: "db.example", port: 5432, username: "ann", database: "app", tag_ids: [] },
  });
  await ok("save_connection_password", { connectionId: created.id, password: "p@ss word" });
  const withPassword = "postgresql://ann:p%40ss%20word@db.example:5432/app";

  // The copy with the password reads it from the keyring first and reaches the clipboard a
  // moment after the press: the page counts the clipboard writes it has completed, and each
  // paste waits for its copy.
  let copies = 0;
  const countCopies = () =>
    driver.executeScript(`
      const clipboard = Object.getPrototypeOf(navigator.clipboard);
      window.__copies = 0;
      for (const name of ["write", "writeText"]) {
        const write = clipboard[name];
        clipboard[name] = function (...args) {
          const written = write.apply(this, args);
          written.then(() => (window.__copies += 1), () => {});
          return written;
        };
      }`);
  // The clipboard read back the way a user would: pasted into the search box, which opens
  // the new-connection form with it.
  async function pasted() {
    copies += 1;
    await waitFor(async () => (await driver.executeScript("return window.__copies")) >= copies, `copy ${copies} to reach the clipboard`);
    const search = await driver.findElement(By.css('input[aria-label="Search connections"]'));
    await search.click();
    await search.sendKeys(Key.chord(Key.CONTROL, "v"));
    const uri = await driver.wait(until.elementLocated(By.id("cf-uri")), WAIT_MS);
    const text = await uri.getAttribute("value");
    await clickButton("Back");
    await driver.wait(until.elementLocated(cardSelector("copy-me")), WAIT_MS);
    return text;
  }
  const openMenu = async () => {
    const card = await driver.wait(until.elementLocated(cardSelector("copy-me")), WAIT_MS);
    await driver.actions().move({ origin: card }).perform();
    return card.findElement(By.css('[aria-label="Connection actions"]'));
  };
  const entry = (name) => driver.findElement(By.xpath(`//*[@role="menuitem"][normalize-space(.)="${name}"]`));

  await reload();
  await countCopies();
  await (await openMenu()).click();
  await (await entry("Copy connection URL (no password)")).click();
  assert.equal(await pasted(), "postgresql://ann@db.example:5432/app");

  await (await openMenu()).click();
  await (await entry("Copy connection URL")).click();
  assert.equal(await pasted(), withPassword);

  await (await openMenu()).click();
  await (await entry("Copy connection URL (no password)")).click();
  assert.equal(await pasted(), "postgresql://ann@db.example:5432/app");
  await (await openMenu()).sendKeys(Key.ENTER);
  await (await entry("Copy connection URL")).sendKeys(Key.ENTER);
  assert.equal(await pasted(), withPassword);

  // The menu's own keys: it opens on its first item, and Down moves to the next.
  const focusedText = async () => (await driver.switchTo().activeElement().getText()).trim();
  await (await openMenu()).sendKeys(Key.ENTER);
  await waitFor(async () => (await focusedText()) === "Add to favorites", "the menu's first item to take the focus");
  await driver.switchTo().activeElement().sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN);
  await waitFor(async () => (await focusedText()) === "Copy connection URL", "two Downs to reach Copy connection URL");
  await driver.switchTo().activeElement().sendKeys(Key.ENTER);
  assert.equal(await pasted(), withPassword);
});

test("a URL typed into the search box goes on into the form's URI field", async () => {
  const { driver } = app;
  await reload();
  const url = "mysql://root@db.local:3307/shop";
  await driver.findElement(By.css('input[aria-label="Search connections"]')).sendKeys(url);
  const uri = await driver.wait(until.elementLocated(By.id("cf-uri-general")), WAIT_MS);
  await waitFor(async () => (await uri.getAttribute("value")) === url, "the whole URL in the URI field");
  assert.equal(await driver.findElement(By.id("cf-host")).getAttribute("value"), "db.local");
  assert.equal(await driver.findElement(By.id("cf-port")).getAttribute("value"), "3307");
  await clickButton("Back");
});
