// Work the user has not committed is never lost without a word, in the real window: the
// window manager's close asks while a change waits, and Cancel keeps the window and the change.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { waitFor } from "../harness.mjs";
import { WAIT_MS, openWorkspace, psql, withPgFixture } from "../support/workspace.mjs";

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

/** Types `text` into the balance cell of the row drawn first (id 3: the default sort is id descending). */
async function editBalance(text) {
  await driver().actions().pause(CLICK_SERIES_GAP_MS).doubleClick(await cell(0, 1)).perform();
  await waitFor(
    async () => await driver().executeScript(`return document.activeElement?.classList.contains("grid-editor__field") ?? false;`),
    "the editor to take the focus",
  );
  await driver().actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys(text, Key.ENTER).perform();
}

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
  await (await again.findElement(byText("button", "Discard"))).click();
  await waitFor(async () => fixture.app.running().length === 0, "the program to end");
  assert.equal(balances(), "10,20,30", "nothing was sent");
});
