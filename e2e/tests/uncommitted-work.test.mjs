// Work the user has not committed is never lost without a word, in the real window: a value the
// server refuses stays in its cell, marked, to be mended and sent again; the window manager's
// close asks while a change waits, and Cancel keeps the window and the change.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { waitFor } from "../harness.mjs";
import { WAIT_MS, commitAll, openWorkspace, psql, toastTexts, withPgFixture } from "../support/workspace.mjs";

const fixture = withPgFixture({
  prefix: "uncommitted_e2e",
  connection: "Uncommitted PG",
  sql: `CREATE TABLE accounts (id integer PRIMARY KEY, balance integer NOT NULL CHECK (balance >= 0));
        INSERT INTO accounts SELECT g, g * 10 FROM generate_series(1, 3) g;`,
});
// A press within the toolkit's double-click time of the last one at the same spot would count
// as the next click of a series.
const CLICK_SERIES_GAP_MS = 500;

// As the window manager's close button does: the program's window gets WM_DELETE_WINDOW.
let closer;
function closeWindow() {
  if (!closer) {
    closer = path.join(fixture.app.home, "close-window");
    execFileSync("cc", ["-o", closer, new URL("../support/close-window.c", import.meta.url).pathname, "-lX11"]);
  }
  assert.equal(execFileSync(closer).toString().trim(), "1", "one window asked to close");
}

const driver = () => fixture.app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const cell = (row, col) => find(By.css(`.grid-body [data-row="${row}"][data-col="${col}"]`));
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
const pendingCount = () =>
  driver().executeScript(
    `return Number(document.querySelector('button[aria-label="Changes queue"] .count-badge')?.textContent ?? 0);`,
  );
const balances = () => psql(fixture.db, "SELECT string_agg(balance::text, ',' ORDER BY id) FROM accounts").trim();

async function openAccounts() {
  await openWorkspace(driver(), "Uncommitted PG");
  await (await find(By.css('.viewer-tables__item[title="accounts"]'))).click();
  await waitFor(
    async () => (await (await find(By.css(".grid-toolbar__range"))).getAttribute("textContent")) === "1-3 of 3",
    "the rows",
  );
}

/**
 * Types `text` into the balance cell of the row drawn first (id 3: the default sort is id
 * descending); returns what the editor opened with.
 */
async function editBalance(text) {
  await driver().actions().pause(CLICK_SERIES_GAP_MS).doubleClick(await cell(0, 1)).perform();
  await waitFor(
    async () => await driver().executeScript(`return document.activeElement?.classList.contains("grid-editor__field") ?? false;`),
    "the editor to take the focus",
  );
  const opened = await driver().executeScript(`return document.activeElement.value;`);
  await driver().actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys(text, Key.ENTER).perform();
  return opened;
}

const cellState = (row, col) =>
  driver().executeScript(
    `const cell = document.querySelector('.grid-body [data-row="${row}"][data-col="${col}"]');
     return { text: cell.querySelector(".grid-cell__text")?.textContent ?? cell.textContent,
              refused: cell.classList.contains("grid-cell--refused"), title: cell.title };`,
  );

test("a value the server's CHECK refuses stays in its cell, marked; mended, it commits", async () => {
  await openAccounts();
  await editBalance("-5");
  await waitFor(async () => (await pendingCount()) === 1, "the change to be staged");
  await (await find(By.xpath(`//button[starts-with(normalize-space(.),"Commit All")]`))).click();
  await waitFor(
    async () => (await toastTexts(driver())).some((text) => /^Change failed: .*accounts_balance_check/.test(text)),
    "the refusal",
  );
  const refused = await cellState(0, 1);
  assert.equal(refused.text, "-5", "the typed value is still shown");
  assert.ok(refused.refused, "marked as refused");
  assert.match(refused.title, /Refused: .*accounts_balance_check/);
  assert.equal(balances(), "10,20,30");
  // The refused entry stays in the queue, with a way to send it again.
  await find(By.css('.change-card--failed button[aria-label="Retry change"]'));

  // The editor opens on what was typed; the mended value waits in the same entry and commits.
  assert.equal(await editBalance("7"), "-5");
  await waitFor(async () => (await pendingCount()) === 1 && !(await cellState(0, 1)).refused, "the mended change");
  assert.equal((await driver().findElements(By.css(".change-card--failed"))).length, 0);
  await commitAll(driver(), 1);
  await waitFor(async () => balances() === "10,20,7", "the mended value in the table");
  assert.equal((await cellState(0, 1)).text, "7");
});

test("closing the window with a staged change asks; Cancel keeps the window and the change, Discard closes", async () => {
  await openAccounts();
  await editBalance("55");
  await waitFor(async () => (await pendingCount()) === 1, "the change to be staged");

  closeWindow();
  const dialog = await find(By.css('[role="dialog"][aria-labelledby]'));
  await waitFor(async () => (await dialog.getText()).includes("1 uncommitted change(s)"), "the question");
  await (await dialog.findElement(byText("button", "Cancel"))).click();
  await waitFor(async () => (await driver().findElements(By.css('[role="dialog"]'))).length === 0, "the dialog to go");
  assert.equal(fixture.app.running().length, 1, "the program still runs");
  assert.equal(await pendingCount(), 1, "the change still waits");

  closeWindow();
  const again = await find(By.css('[role="dialog"][aria-labelledby]'));
  // The window may go before the driver has answered the click.
  await (await again.findElement(byText("button", "Discard"))).click().catch(() => {});
  await waitFor(async () => fixture.app.running().length === 0, "the program to end");
  assert.equal(balances(), "10,20,7", "nothing was sent");
});
