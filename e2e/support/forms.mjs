// Shared steps of the end-to-end tests of the object forms: typing into a form, reading its SQL
// preview, staging, and committing what the changes queue holds.
import { By, Key, until } from "selenium-webdriver";
import { waitFor } from "../harness.mjs";
import { WAIT_MS, commitAll as commitQueue, menuEntry, queuedChanges } from "./workspace.mjs";

export const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)="${text}"]`);

/** The steps, bound to a driver read at each call (the app starts after the module loads). */
export function formSteps(driver) {
  /** Runs a wait; when it gives up, its error also tells what the page shows (`shown`, an expression). */
  async function shownOnFailure(wait, shown) {
    try {
      await wait();
    } catch (error) {
      const text = await driver().executeScript(`return ${shown};`);
      throw new Error(`${error.message} (the page shows: ${JSON.stringify(text)})`);
    }
  }
  const find = (locator) => driver().wait(until.elementLocated(locator), WAIT_MS);
  const form = () => find(By.css(".object-form"));

  async function type(locator, text) {
    const field = await find(locator);
    // One call per step: keys after a chord in the same call are lost.
    await field.sendKeys(Key.chord(Key.CONTROL, "a"));
    await field.sendKeys(Key.BACK_SPACE);
    await field.sendKeys(text);
    await waitFor(async () => (await field.getAttribute("value")) === text, `${text} typed`);
    return field;
  }

  /** The select that follows a label of that text (the foreign-key panel's fields). */
  async function chooseLabelled(label, value) {
    const locator = By.xpath(`//label[normalize-space(.)="${label}"]/following-sibling::select`);
    await shownOnFailure(
      () => waitFor(async () => (await driver().findElements(locator)).length > 0, `the field ${label}`),
      `document.querySelector('[role="dialog"]')?.textContent`,
    );
    // Found again on each look: the panel draws its select anew as its tables arrive.
    const option = By.xpath(`.//option[@value="${value}"]`);
    await waitFor(async () => (await (await find(locator)).findElements(option)).length > 0, `${label} offers ${value}`);
    const select = await find(locator);
    await driver().executeScript(
      `arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("change", { bubbles: true }));`,
      select,
      value,
    );
  }

  const switchTo = async (view) =>
    (await find(By.xpath(`//*[contains(@class,"object-form__switch")]//button[normalize-space(.)="${view}"]`))).click();

  async function previewText() {
    await switchTo("SQL");
    const content = await find(By.css(".object-form__preview .cm-content"));
    const text = await content.getAttribute("textContent");
    await switchTo("Visual");
    return text;
  }

  const errorShown = () =>
    driver().executeScript(`return [...document.querySelectorAll(".object-form__error")].map((e) => e.textContent).join(" | ");`);

  /** Waits for the preview to hold `part`; returns its whole text. */
  async function waitForPreview(part) {
    const last = { text: "", error: "" };
    try {
      await waitFor(async () => {
        last.text = await previewText();
        last.error = await errorShown();
        return last.text.includes(part);
      }, `the preview to hold ${part}`);
    } catch (error) {
      throw new Error(`${error.message} (last: ${last.text}; shown error: ${last.error})`);
    }
    return last.text;
  }

  /** Waits for the form's red error to hold `part`. */
  async function waitForError(part) {
    let last = "";
    await waitFor(async () => (last = await errorShown()).includes(part), `the error ${part} (shown: ${last})`);
  }

  async function enabled(button) {
    await shownOnFailure(
      () => waitFor(async () => (await button.getAttribute("disabled")) === null, "the button to be enabled"),
      `[...document.querySelectorAll(".object-form__error, .object-form__notice")].map((e) => e.textContent).join(" | ")`,
    );
  }

  /** The descriptions of the queued changes, once `count` of them are there. */
  const queued = (count) => queuedChanges(driver(), count);

  /** Waits for the form to close after staging. */
  const closed = () =>
    waitFor(async () => (await driver().executeScript(`return document.querySelectorAll(".object-form").length;`)) === 0, "the form to close");

  /** The table menu's entry, tried again while the row's menu button is still coming into view. */
  async function tableMenu(table, entry) {
    let failure;
    for (let attempt = 0; attempt < 3; attempt++) {
      try {
        await menuEntry(driver(), table, entry);
        return;
      } catch (error) {
        failure = error;
        await driver().actions().move({ x: 5, y: 5 }).perform();
      }
    }
    throw failure;
  }

  /** Stages the open form with its button of that label (the first under `within`), once it is enabled. */
  async function stage(label = "Stage", within = "") {
    const button = await find(By.xpath(`${within}//button[normalize-space(.)="${label}"]`));
    await enabled(button);
    await button.click();
  }

  /** Moves the grid's row up by one with the keyboard: pick up, one step, drop. */
  async function moveRowUp(row) {
    const handle = (await driver().findElements(By.css('button[aria-label="Drag to reorder"]')))[row - 1];
    const dragging = async () => (await driver().findElements(By.css(".table-form__row--dragging"))).length > 0;
    await handle.sendKeys(Key.SPACE);
    await waitFor(dragging, "the row to be picked up");
    await driver().actions().sendKeys(Key.ARROW_UP).perform();
    // The row above makes way once the drag is over it; a drop before then lands on the row itself.
    await waitFor(
      async () =>
        driver().executeScript(
          `return [...document.querySelectorAll(".table-form__row:not(.table-form__row--dragging)")].some((r) => /translate3?d?\\((?!0px, 0px)/.test(r.style.transform));`,
        ),
      "the row above to make way",
    );
    await driver().actions().sendKeys(Key.SPACE).perform();
    await waitFor(async () => !(await dragging()), "the row to be dropped");
  }

  const commitAll = (count) => commitQueue(driver(), count);

  return { find, form, type, chooseLabelled, previewText, errorShown, waitForPreview, waitForError, enabled, queued, closed, tableMenu, stage, commitAll, moveRowUp };
}
