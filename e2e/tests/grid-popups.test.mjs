// What opens over the grid sits against what opened it and inside the window, in the real
// window at 1024×768: the foreign-key option list below (or above) its cell, far down a scrolled
// page too; the cell menu near the window's corner; the queue's popover clear of the active cell.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { waitFor } from "../harness.mjs";
import { WAIT_MS, openWorkspace, withPgFixture } from "../support/workspace.mjs";

const fixture = withPgFixture({
  prefix: "grid_popups_e2e",
  connection: "Popups PG",
  sql: `CREATE TABLE owners (id integer PRIMARY KEY, name text NOT NULL);
        INSERT INTO owners SELECT g, 'owner ' || g FROM generate_series(1, 30) g;
        CREATE TABLE pets (id integer PRIMARY KEY, owner_id integer REFERENCES owners, name text, note text, legs integer NOT NULL);
        INSERT INTO pets SELECT g, 1 + g % 30, 'pet ' || g, 'note ' || g, 4 FROM generate_series(1, 50) g;`,
});
// Within this much of its cell, an option list reads as the cell's own.
const NEAR_PX = 80;
const CLICK_SERIES_GAP_MS = 500;

const driver = () => fixture.app.driver;
const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
const cellLocator = (row, col) => By.css(`.grid-body [data-row="${row}"][data-col="${col}"]`);

async function openPets() {
  await driver().manage().window().setRect({ width: 1024, height: 768 });
  await waitFor(async () => (await driver().executeScript("return window.innerWidth")) <= 1024, "the window's new size");
  await openWorkspace(driver(), "Popups PG");
  await (await find(By.css('.viewer-tables__item[title="pets"]'))).click();
  await waitFor(
    async () => (await (await find(By.css(".grid-toolbar__range"))).getAttribute("textContent")) === "1-50 of 50",
    "the rows",
  );
}

const boxes = (selectors) =>
  driver().executeScript(
    `const box = (s) => { const e = document.querySelector(s); if (!e) return null;
       const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
     return { view: { width: window.innerWidth, height: window.innerHeight }, ...Object.fromEntries(arguments[0].map((s) => [s, box(s)])) };`,
    selectors,
  );
/** Scrolls the grid until `row` is drawn near the bottom of its view (the rows are drawn as they come into view). */
async function scrollToRow(row) {
  await driver().executeScript(
    `const grid = document.querySelector(".grid-body");
     grid.scrollTop = Math.max(0, (arguments[0] + 1) * 36 - grid.clientHeight + 48);`,
    row,
  );
}
const inside = (box, view) => box.left >= 0 && box.top >= 0 && box.right <= view.width && box.bottom <= view.height;
const overlaps = (a, b) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;

test("the foreign-key option list opens against its cell and inside the window, at the top and far down the page", async () => {
  await openPets();
  // owner_id is column 1; row 2 near the top, then a row scrolled to the window's bottom.
  for (const row of [2, 30]) {
    await scrollToRow(row);
    const cell = await find(cellLocator(row, 1));
    await driver().actions().pause(CLICK_SERIES_GAP_MS).doubleClick(cell).perform();
    await find(By.css('input[aria-label="Search foreign key options"]'));
    await waitFor(async () => (await driver().findElements(By.css(".fk-options .fk-options__item"))).length > 0, "the options");
    const placed = await boxes([".grid-cell--editing", ".fk-options"]);
    const at = placed[".grid-cell--editing"];
    const list = placed[".fk-options"];
    assert.ok(inside(list, placed.view), `row ${row}: the list ${JSON.stringify(list)} inside ${JSON.stringify(placed.view)}`);
    const gap = list.top >= at.bottom ? list.top - at.bottom : at.top - list.bottom;
    assert.ok(gap >= 0 && gap <= NEAR_PX, `row ${row}: the list ${JSON.stringify(list)} ${gap}px from its cell ${JSON.stringify(at)}`);
    assert.ok(Math.abs(list.left - at.left) <= NEAR_PX, `row ${row}: the list starts at its cell's left`);
    await driver().actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => (await driver().findElements(By.css(".fk-options"))).length === 0, "the list to close");
  }
});

test("the cell menu opened near the window's corner stays inside it", async () => {
  await openPets();
  await scrollToRow(30);
  await driver().executeScript(`document.querySelector(".grid-body").scrollLeft = 10000;`);
  const cell = await find(cellLocator(30, 4));
  await driver().actions().move({ origin: cell }).contextClick().perform();
  await find(By.css(".grid-context-menu"));
  const placed = await boxes([".grid-context-menu"]);
  assert.ok(inside(placed[".grid-context-menu"], placed.view), JSON.stringify(placed));
  await driver().actions().sendKeys(Key.ESCAPE).perform();
});

test("the queue's popover opens clear of the active cell and of the editor's message", async () => {
  await openPets();
  // note (column 3) lies at the right, under where the popover opens.
  await driver().executeScript(`document.querySelector(".grid-body").scrollLeft = 10000;`);
  await driver().actions().pause(CLICK_SERIES_GAP_MS).doubleClick(await find(cellLocator(0, 3))).perform();
  await find(By.css(".grid-editor__field"));
  await driver().actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys("changed", Key.ENTER).perform();
  await find(By.css(".changes-popover"));
  const placed = await boxes([".grid-cell--focused", ".changes-popover"]);
  assert.ok(placed[".grid-cell--focused"], "the edited cell stays active");
  assert.ok(!overlaps(placed[".changes-popover"], placed[".grid-cell--focused"]), JSON.stringify(placed));

  // An editor's message under it moves it too: legs (column 4) refuses a word.
  await driver().actions().sendKeys(Key.ARROW_RIGHT, "x", Key.ENTER).perform();
  await find(By.css(".grid-editor__error"));
  const again = await boxes([".grid-cell--editing", ".grid-editor__error", ".changes-popover"]);
  for (const kept of [".grid-cell--editing", ".grid-editor__error"]) {
    assert.ok(!overlaps(again[".changes-popover"], again[kept]), `${kept}: ${JSON.stringify(again)}`);
  }
});
