// The connection form and the connect flow in the real window, against the real
// PostgreSQL and Secret Service that scripts/test-services starts.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { invoke, startApp, waitFor, waitForAppRoot } from "../harness.mjs";

const WAIT_MS = 30_000;
const pg = {
  host: process.env.PG_HOST,
  port: Number(process.env.PG_PLAIN_PORT),
  user: process.env.PG_USER,
  password: process.env.PG_PASSWORD,
};
let app;

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const driver = () => app.driver;
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);

async function ok(cmd, args) {
  const reply = await invoke(driver(), cmd, args);
  assert.ok("ok" in reply, `${cmd}: ${reply.err}`);
  return reply.ok;
}

async function home() {
  await driver().navigate().refresh();
  await waitForAppRoot(driver());
  await driver().wait(until.elementLocated(By.css(".home")), WAIT_MS);
}

async function toast(text) {
  await driver().wait(until.elementLocated(By.xpath(`//*[contains(@class,"toast__message")][normalize-space(.)="${text}"]`)), WAIT_MS);
}

// Texts may hold quotes, which an XPath literal cannot carry.
function toastTexts() {
  return driver().executeScript(
    `return [...document.querySelectorAll(".toast__message")].map((e) => e.textContent);`,
  );
}

async function openCard(name) {
  const card = await driver().wait(until.elementLocated(By.css(`.home-card[aria-label="${name}"]`)), WAIT_MS);
  await card.click();
  await driver().wait(until.elementLocated(By.css(".viewer")), WAIT_MS);
}

async function bannerText() {
  const banners = await driver().findElements(By.css(".viewer-banner__text"));
  return banners.length === 0 ? null : banners[0].getAttribute("textContent");
}

async function connectionId(name) {
  const found = (await ok("get_connections")).find((c) => c.name === name);
  assert.ok(found, `${name} is saved`);
  return found.id;
}

// Connected: the backend holds a live connection for it that answers a query, whatever the
// explorer then lists.
async function expectConnected(name) {
  const id = await connectionId(name);
  await waitFor(async () => "ok" in (await invoke(driver(), "refresh_connection", { connectionId: id })), `${name} to connect`);
}

function psqlAdmin(sql) {
  execFileSync("psql", ["-X", "-q", "-h", pg.host, "-p", String(pg.port), "-U", pg.user, "-d", "postgres", "-c", sql], {
    env: { ...process.env, PGPASSWORD: pg.password, PGSSLMODE: "disable" },
  });
}

function savedInput(name, fields = {}) {
  return {
    name,
    db_type: "postgresql",
    host: pg.host,
    port: pg.port,
    username: pg.user,
    database: "postgres",
    tag_ids: [],
    ...fields,
  };
}

test("a pasted URL is tested, saved with its password in the Secret Service only, and opened", async () => {
  await home();
  await driver().findElement(byText("button", "New Connection")).click();
  const uri = await driver().wait(until.elementLocated(By.id("cf-uri")), WAIT_MS);
  const secret = encodeURIComponent(pg.password);
  await uri.sendKeys(`postgresql://${pg.user}:${secret}@${pg.host}:${pg.port}/postgres`);
  await driver().wait(until.elementLocated(By.id("cf-name")), WAIT_MS);
  assert.equal(await driver().findElement(By.id("cf-password")).getAttribute("value"), pg.password);
  await driver().findElement(By.id("cf-name")).sendKeys("Pasted PG");

  await driver().findElement(byText("button", "Test Connection")).click();
  await toast("Connection successful");

  await driver().findElement(byText("button", "Save Connection")).click();
  await toast("Connection saved");
  await driver().wait(until.elementLocated(By.css(".home")), WAIT_MS);
  const [saved] = (await ok("get_connections")).filter((c) => c.name === "Pasted PG");
  assert.equal(await ok("get_connection_password", { connectionId: saved.id }), pg.password);
  for (const file of fs.readdirSync(app.dataDir)) {
    const bytes = fs.readFileSync(path.join(app.dataDir, file));
    assert.ok(!bytes.includes(pg.password), `${file} holds the password`);
  }

  await openCard("Pasted PG");
  await expectConnected("Pasted PG");
});

test("with the keychain off the session password is asked for, once", async () => {
  await ok("create_connection", { input: savedInput("Session PG", { use_keychain: false }) });
  await home();
  await openCard("Session PG");
  const field = await driver().wait(until.elementLocated(By.css('[role="dialog"] input[aria-label="Password"]')), WAIT_MS);
  const dialog = await driver().findElement(By.css('[role="dialog"]'));
  assert.match(await dialog.getText(), /“Session PG” has keychain disabled/);
  await field.sendKeys(pg.password, Key.ENTER);
  await expectConnected("Session PG");

  await driver().findElement(By.css(`.viewer-rail button[aria-label="Home"]`)).click();
  await waitFor(async () => "err" in (await invoke(driver(), "refresh_connection", { connectionId: await connectionId("Session PG") })), "leaving to disconnect");
  await openCard("Session PG");
  await expectConnected("Session PG");
  assert.equal((await driver().findElements(By.css('[role="dialog"]'))).length, 0);
});

test("a wrong password shows the banner; Reconnect after fixing it connects", async () => {
  const created = await ok("create_connection", { input: savedInput("Wrong PG") });
  await ok("save_connection_password", { connectionId: created.id, password: "not-the-password" });
  await home();
  await openCard("Wrong PG");
  await waitFor(async () => /password authentication failed/.test((await bannerText()) ?? ""), "the failure banner");
  const failure = `Failed to connect: ${await bannerText()}`;
  await waitFor(async () => (await toastTexts()).includes(failure), "the failure toast");

  await ok("save_connection_password", { connectionId: created.id, password: pg.password });
  await driver().findElement(byText("button", "Reconnect")).click();
  await expectConnected("Wrong PG");
});

test("switching to a database that does not exist reverts", async () => {
  // The picker shows only when there is a choice: a second database gives it one.
  const second = `e2e_switch_${process.pid}`;
  psqlAdmin(`DROP DATABASE IF EXISTS ${second}`);
  psqlAdmin(`CREATE DATABASE ${second}`);
  try {
    const created = await ok("create_connection", { input: savedInput("Switch PG") });
    await ok("save_connection_password", { connectionId: created.id, password: pg.password });
    await home();
    await openCard("Switch PG");
    const select = await driver().wait(until.elementLocated(By.css('select[aria-label="Select database"]')), WAIT_MS);
    await expectConnected("Switch PG");
    // The explorer offers only what the server lists; a database dropped since then is what
    // a user meets, and the store's choice is what the picker sets.
    await driver().executeScript(
      `const s = arguments[0]; const o = document.createElement("option");
       o.value = o.textContent = "no_such_db"; s.appendChild(o);
       s.value = "no_such_db"; s.dispatchEvent(new Event("change", { bubbles: true }));`,
      select,
    );
    await driver().wait(
      until.elementLocated(By.xpath('//*[contains(@class,"toast__message")][starts-with(normalize-space(.),"Failed to switch database: ")]')),
      WAIT_MS,
    );
    await waitFor(async () => (await select.getAttribute("value")) === "postgres", "the choice to revert");
  } finally {
    psqlAdmin(`DROP DATABASE IF EXISTS ${second} WITH (FORCE)`);
  }
});

test("the explorer lists a table of the real PostgreSQL once connected", async () => {
  const table = `e2e_listed_${process.pid}`;
  psqlAdmin(`CREATE TABLE ${table} (id integer)`);
  try {
    const created = await ok("create_connection", { input: savedInput("Listing PG") });
    await ok("save_connection_password", { connectionId: created.id, password: pg.password });
    await home();
    await openCard("Listing PG");
    await driver().wait(until.elementLocated(By.css(`.viewer-row[data-table="${table}"]`)), WAIT_MS);
    assert.equal(await bannerText(), null);
  } finally {
    psqlAdmin(`DROP TABLE IF EXISTS ${table}`);
  }
});
