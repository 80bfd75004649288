// The grid from the keyboard and at narrow widths, in the real window: a typo in a number
// cell, Tab and Escape in an editor, the active cell when Tab reaches the grid, and controls
// of the toolbars that must stay clickable (and uncovered) at 1024 pixels.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { startApp, waitFor } from "../harness.mjs";
import { WAIT_MS, openWorkspace, pg, psql as psqlIn, savedConnection } from "../support/workspace.mjs";

const DATABASE = `grid_keys_e2e_${process.pid}`;
// A press within the toolkit's double-click time of the last one at the same spot would count
// as the next click of a series (see data-grid.test.mjs).
const CLICK_SERIES_GAP_MS = 500;
let app;

const psql = (sql, database = DATABASE) => psqlIn(database, sql).trim();

before(async () => {
  assert.ok(pg.host && pg.port && pg.password, "PG_* must come from scripts/test-services");
  psql(`DROP DATABASE IF EXISTS ${DATABASE}`, "postgres");
  psql(`CREATE DATABASE ${DATABASE}`, "postgres");
  psql(`CREATE TABLE accounts (id integer PRIMARY KEY, name text, balance integer NOT NULL, note text);
        INSERT INTO accounts SELECT g, 'name ' || g, g * 10, 'note ' || g FROM generate_series(1, 120) g;`);
  app = await startApp();
  await savedConnection(
    app.driver,
    { name: "Keys PG", db_type: "postgresql", host: pg.host, port: pg.port, username: pg.user, database: DATABASE },
    pg.password,
  );
});
after(async () => {
  await app?.stop();
  psql(`DROP DATABASE IF EXISTS ${DATABASE} WITH (FORCE)`, "postgres");
});

const driver = () => app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);
const cell = (row, col) => find(By.css(`.grid-body [data-row="${row}"][data-col="${col}"]`));
const keys = (...pressed) => driver().actions().sendKeys(...pressed).perform();
const editors = () => driver().findElements(By.css(".grid-editor__field"));
// The editor takes the focus once it is drawn: keys sent before then would go to the grid.
const editorFocused = () =>
  waitFor(
    async () => await driver().executeScript(`return document.activeElement?.classList.contains("grid-editor__field") ?? false;`),
    "the editor to take the focus",
  );

/** What the page's focus and the grid's active cell are now. */
const focusState = () =>
  driver().executeScript(`
    const grid = document.querySelector(".grid-body");
    const id = grid?.getAttribute("aria-activedescendant");
    const active = id ? document.getElementById(id) : null;
    return {
      gridFocused: document.activeElement === grid,
      active: active ? [Number(active.dataset.row), Number(active.dataset.col)] : null,
      editing: !!document.querySelector(".grid-editor__field"),
    };`);

const pendingCount = () =>
  driver().executeScript(
    `return Number(document.querySelector('button[aria-label="Changes queue"] .count-badge')?.textContent ?? 0);`,
  );

async function openAccounts() {
  await openWorkspace(driver(), "Keys PG");
  await (await find(By.css('.viewer-tables__item[title="accounts"]'))).click();
  await waitFor(
    async () => (await (await find(By.css(".grid-toolbar__range"))).getAttribute("textContent")) === "1-50 of 120",
    "the first page",
  );
}

/** Whether the control is inside the window and (unless disabled) what a click at its centre reaches. */
function reachable(element) {
  return driver().executeScript(
    `const box = arguments[0].getBoundingClientRect();
     const x = box.left + box.width / 2, y = box.top + box.height / 2;
     const hit = document.elementFromPoint(x, y);
     const inside = box.width > 0 && box.left >= 0 && box.right <= window.innerWidth && box.bottom <= window.innerHeight;
     // A disabled button lets the pointer through (pointer-events: none): only its place counts.
     return inside && (arguments[0].disabled || (!!hit && (hit === arguments[0] || arguments[0].contains(hit))));`,
    element,
  );
}

test("a typo in a number cell is refused in the editor and stages nothing", async () => {
  await openAccounts();
  // Columns: id, name, balance, note; the default sort puts id 120 first.
  await driver().actions().pause(CLICK_SERIES_GAP_MS).doubleClick(await cell(0, 2)).perform();
  await editorFocused();
  await driver().actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys("abc", Key.ENTER).perform();
  const bubble = await find(By.css(".grid-editor__error"));
  assert.equal(await bubble.getText(), "Enter a whole number");
  assert.equal(await pendingCount(), 0);
  await keys(Key.ESCAPE);
  await waitFor(async () => (await editors()).length === 0, "the editor to close");
  assert.equal(await pendingCount(), 0);
});

test("the text editor is drawn over the rows below it, which do not show through", async () => {
  await openAccounts();
  // note (column 3) takes the tall multi-line field.
  await driver().actions().pause(CLICK_SERIES_GAP_MS).doubleClick(await cell(0, 3)).perform();
  await editorFocused();
  const hit = await driver().executeScript(`
    const field = document.querySelector(".grid-editor__field");
    const row = field.closest(".grid-row").getBoundingClientRect();
    const box = field.getBoundingClientRect();
    const y = Math.min(box.bottom - 4, row.bottom + 12);
    return { below: y > row.bottom, same: document.elementFromPoint(box.left + box.width / 2, y) === field };`);
  assert.ok(hit.below, "the field reaches below its row");
  assert.ok(hit.same, "the field, not the next row, is drawn there");
  await keys(Key.ESCAPE);
});

test("Tab reaches the grid with an active cell; F2, Tab, Shift+Tab and Escape edit from the keyboard", async () => {
  await openAccounts();
  // From the toolbar's last control, Tab goes to the grid, whose first cell becomes active.
  await driver().executeScript(`document.querySelector('input[aria-label="Go to page"]').focus();`);
  await keys(Key.TAB);
  await waitFor(async () => {
    const state = await focusState();
    return state.gridFocused && JSON.stringify(state.active) === "[0,0]";
  }, "the first cell to be active");

  await keys(Key.ARROW_RIGHT, Key.F2);
  await editorFocused();
  await driver().actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys("tabbed", Key.TAB).perform();
  await waitFor(async () => {
    const state = await focusState();
    return !state.editing && state.gridFocused && JSON.stringify(state.active) === "[0,2]";
  }, "Tab to commit and move to the next cell");
  assert.equal(await pendingCount(), 1);

  // Shift+Tab commits and moves back; Escape cancels and keeps the cell.
  await keys(Key.ENTER);
  await editorFocused();
  await driver().actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys("7").perform();
  await driver().actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
  await waitFor(async () => JSON.stringify((await focusState()).active) === "[0,1]", "Shift+Tab to the previous cell");
  assert.equal(await pendingCount(), 2);
  await keys(Key.F2);
  await editorFocused();
  await keys("dropped", Key.ESCAPE);
  await waitFor(async () => {
    const state = await focusState();
    return !state.editing && state.gridFocused && JSON.stringify(state.active) === "[0,1]";
  }, "Escape to keep the cell focused");
  assert.equal(await pendingCount(), 2);

  // In a new row, Tab keeps what was typed.
  await driver().findElement(byText("button", "Insert row")).click();
  await driver().actions().pause(CLICK_SERIES_GAP_MS).doubleClick(await cell(0, 1)).perform();
  await editorFocused();
  await keys("fresh", Key.TAB);
  await waitFor(async () => (await (await cell(0, 1)).getAttribute("textContent")) === "fresh", "the new row's value");
  assert.equal(await pendingCount(), 3);

  await driver().findElement(By.css('button[aria-label="Changes queue"]')).click();
  await (await find(By.xpath('//button[normalize-space(.)="Clear All"]'))).click();
});

test("a character typed on the active cell starts its editor with it, F2 with the value; Delete stages the row's delete", async () => {
  await openAccounts();
  await (await cell(0, 1)).click();
  await waitFor(async () => JSON.stringify((await focusState()).active) === "[0,1]", "the cell to be active");
  await keys("Z");
  await editorFocused();
  assert.equal(await driver().executeScript(`return document.activeElement.value;`), "Z");
  await keys("oe", Key.ENTER);
  await waitFor(async () => (await pendingCount()) === 1, "the typed edit");
  assert.equal(await (await cell(0, 1)).getAttribute("textContent"), "Zoe");

  await keys(Key.ARROW_DOWN, Key.F2);
  await editorFocused();
  assert.equal(await driver().executeScript(`return document.activeElement.value;`), "name 119");
  await keys(Key.ESCAPE);
  await waitFor(async () => !(await focusState()).editing, "the editor to close");

  await keys(Key.DELETE);
  await waitFor(async () => (await pendingCount()) === 2, "the delete to be staged");
  const row = await driver().executeScript(
    `return document.querySelector('.grid-body [data-row="1"][data-col="1"]').closest(".grid-row").classList.contains("grid-row--deleted");`,
  );
  assert.ok(row, "the row is marked for deletion");
  assert.deepEqual(
    await driver().executeScript(`return [...document.querySelectorAll(".change-card--pending .change-card__subtitle")].map((e) => e.textContent);`),
    ["Row id = 120", "Row id = 119"],
  );
  // The queue's popover is open: its cards were read above.
  await (await find(By.xpath('//button[normalize-space(.)="Clear All"]'))).click();
});

for (const width of [1024, 1400]) {
  test(`at ${width} pixels the pager stays in the window and uncovered, in a table and in a query`, async () => {
    await driver().manage().window().setRect({ width, height: 800 });
    await waitFor(async () => (await driver().executeScript("return window.innerWidth")) <= width, "the new width");
    await openAccounts();
    await (await find(By.css('input[aria-label="Select row 1"]'))).click();
    await driver().findElement(By.css('button[aria-label="Column filters"]')).click();
    await (await find(byText("button", "+ Add filter"))).click();
    await find(By.css('button[aria-label="Remove filter"]'));
    // The popover is as wide as its lines: the rule's remove button and "+ Add filter" lie inside it.
    const fits = await driver().executeScript(
      `const popover = document.querySelector(".grid-rules-panel");
       const box = popover.getBoundingClientRect();
       const inside = [...popover.querySelectorAll("button, select, input")].every((control) => {
         const own = control.getBoundingClientRect();
         return own.left >= box.left - 0.5 && own.right <= box.right + 0.5;
       });
       return inside && popover.scrollWidth <= popover.clientWidth;`,
    );
    assert.ok(fits, "the filter popover holds its lines");
    await keys(Key.ESCAPE);
    for (const label of ["Next page", "Previous page", "Page size", "Toggle columns", "Actions", "Clear selection"]) {
      const control = await find(By.xpath(`//*[@aria-label="${label}" or normalize-space(.)="${label}"][self::button or self::select]`));
      assert.ok(await reachable(control), `${label} is in the window and uncovered`);
    }

    await driver().findElement(By.css('button[aria-label="New query tab"]')).click();
    const content = await find(By.css(".cm-content"));
    await content.click();
    await content.sendKeys("SELECT g FROM generate_series(1, 120) g", Key.chord(Key.CONTROL, Key.ENTER));
    await waitFor(
      async () => (await driver().findElements(By.xpath('//*[contains(@class,"grid-toolbar__range")][normalize-space(.)="1-50 of 120"]'))).length > 0,
      "the query's first page",
    );
    const next = await find(By.css('.results-area button[aria-label="Next page"]'));
    assert.ok(await reachable(next), "the results' Next page is uncovered");
    assert.ok(await reachable(await find(byText("button", "Hide results"))), "Hide results is uncovered");
    await next.click();
    assert.equal((await driver().findElements(byText("button", "Show results"))).length, 0, "the results stay shown");
  });
}
