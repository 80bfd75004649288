// The open tabs belong to their connection: leaving one for the home view and another
// connection keeps them, query text not yet saved included, until the user comes back.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import { WAIT_MS, openWorkspace, pg, psql, rowSelector, savedConnection } from "../support/workspace.mjs";

const DATABASE = "tabs_e2e";
const DEMO = "Marovent Demo (SQLite)";
const DRAFT = `SELECT 'kept ${process.pid}' AS draft`;
let app;

const driver = () => app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const click = async (locator) => (await find(locator)).click();

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql("postgres", `DROP DATABASE IF EXISTS ${DATABASE}`);
  psql("postgres", `CREATE DATABASE ${DATABASE}`);
  psql(DATABASE, "CREATE TABLE parcels (id integer PRIMARY KEY, label text); INSERT INTO parcels VALUES (1, 'first'), (2, 'second');");
  app = await startApp();
  await savedConnection(
    driver(),
    { name: "Tabs PG", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: DATABASE },
    pg.password,
  );
});
after(async () => {
  await app?.stop();
  psql("postgres", `DROP DATABASE IF EXISTS ${DATABASE}`);
});

/** The titles of the tabs in the tab bar, and the selected one's. */
async function tabTitles() {
  return driver().executeScript(`
    const tabs = [...document.querySelectorAll('[role="tab"]')];
    const title = (tab) => tab.querySelector(".tab-bar__title").textContent;
    return { all: tabs.map(title), active: tabs.filter((t) => t.getAttribute("aria-selected") === "true").map(title) };
  `);
}

async function waitForTabs(all, active, what) {
  let last;
  try {
    await waitFor(async () => {
      last = await tabTitles();
      return JSON.stringify(last) === JSON.stringify({ all, active: [active] });
    }, what);
  } catch (error) {
    throw new Error(`${error.message} (last shown: ${JSON.stringify(last)})`);
  }
}

async function openTable(name) {
  await click(rowSelector(name));
  await find(By.xpath(`//*[@role="tab"][@aria-selected="true"][.//*[normalize-space(.)="${name}"]]`));
}

// Back home through the rail, then into a card, as the user goes: no reload in between. Plain
// clicks: the editor's blinking cursor is an animation that never ends.
async function goHome() {
  await click(By.css('.viewer-rail button[aria-label="Home"]'));
  await find(By.css(".home"));
}

async function openCard(name) {
  await click(By.css(`.home-card[aria-label="${name}"]`));
  await find(By.css(".viewer"));
}

const editorText = async () => (await find(By.css(".cm-content"))).getText();

async function shownCell(text) {
  await waitFor(async () => {
    const cells = await driver().findElements(By.css(".grid-body [data-row]"));
    for (const cell of cells) if ((await cell.getAttribute("textContent")) === text) return true;
    return false;
  }, `a cell reading ${text}`);
}

test("tabs of one connection, an unsaved query text among them, survive opening another and come back", async () => {
  await openWorkspace(driver(), "Tabs PG");
  await openTable("parcels");
  await shownCell("second");
  await click(By.css('button[aria-label="New query tab"]'));
  const content = await find(By.css(".cm-content"));
  await content.click();
  await content.sendKeys(DRAFT, Key.ESCAPE);
  await waitFor(async () => (await editorText()) === DRAFT, "the typed text");
  // Straight home, while the text may not have reached the tab yet.
  await goHome();

  await openCard(DEMO);
  await find(rowSelector("page_views"));
  assert.deepEqual(await tabTitles(), { all: [], active: [] });
  await openTable("page_views");
  await goHome();

  await openCard("Tabs PG");
  await waitForTabs(["parcels", "Query"], "Query", "the first connection's tabs");
  await waitFor(async () => (await editorText()) === DRAFT, `the query text ${DRAFT}`);
  // The table tab shows the page it held when the connection was left.
  await click(By.xpath('//*[@role="tab"][.//*[normalize-space(.)="parcels"]]'));
  await waitForTabs(["parcels", "Query"], "parcels", "the table tab chosen");
  await shownCell("second");
  await goHome();

  await openCard(DEMO);
  await waitForTabs(["page_views"], "page_views", "the demo's own tab");
  await goHome();
  await openCard("Tabs PG");
  await waitForTabs(["parcels", "Query"], "parcels", "the table tab still active");
});

test("closing a query tab whose text is not saved asks first, with the focus on Cancel", async () => {
  await click(By.xpath('//*[@role="tab"][.//*[normalize-space(.)="Query"]]'));
  await waitFor(async () => (await editorText()) === DRAFT, "the query text");
  await click(By.css('button[aria-label="Close Query"]'));
  const dialog = await find(By.css('[role="dialog"][aria-labelledby]'));
  // Its text content: the dialog may still be fading in.
  assert.match(await dialog.getAttribute("textContent"), /Unsaved Query/);
  await waitFor(
    async () => (await driver().executeScript("return document.activeElement?.textContent?.trim()")) === "Cancel",
    "the focus on Cancel",
  );
  await driver().actions().sendKeys(Key.ENTER).perform();
  await driver().wait(until.stalenessOf(dialog), WAIT_MS);
  await waitForTabs(["parcels", "Query"], "Query", "the query tab kept");
  assert.equal(await editorText(), DRAFT);

  await click(By.css('button[aria-label="Close Query"]'));
  const again = await find(By.css('[role="dialog"][aria-labelledby]'));
  await (await again.findElement(By.xpath('.//button[normalize-space(.)="Close Tab"]'))).click();
  await waitForTabs(["parcels"], "parcels", "the query tab closed");
});
