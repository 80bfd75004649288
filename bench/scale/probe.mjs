// What the scale bench runs inside the page. Each function is sent as its source and uses
// nothing from this module; the actions and the conditions take one argument object.

/** Notes every frame's time, so that the longest gap between frames during an action is known. */
export function installFrameClock() {
  if (window.__frameClock) return;
  const frames = [];
  const clock = (window.__frameClock = {
    frames,
    /** The longest time without a frame between start and end, both ends counted. */
    longestGap(start, end) {
      let last = start;
      let longest = 0;
      for (const t of frames) {
        if (t < start) continue;
        if (t > end) break;
        longest = Math.max(longest, t - last);
        last = t;
      }
      return Math.max(longest, end - last);
    },
  });
  const tick = (t) => {
    frames.push(t);
    // Only the last minutes are kept.
    if (frames.length > 20_000) frames.splice(0, 10_000);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return clock;
}

/**
 * Runs the action, then checks the condition on every frame until it holds (true) or fails (a
 * text); answers the time from the action to the frame painted once the condition held, and
 * the longest gap between frames meanwhile.
 */
export function timeAction(action, done, arg, giveUpMs, finish) {
  const clock = window.__frameClock;
  const start = performance.now();
  const check = () => {
    let state;
    try {
      state = done(arg);
    } catch (error) {
      state = false;
    }
    if (typeof state === "string") return finish({ failed: state });
    if (state === true) {
      // A frame's callbacks run before it is painted; a message posted from one arrives after.
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const end = performance.now();
          // An entangled port with a listener lives on; the bench's own would count as the program's.
          channel.port1.close();
          finish({ ms: end - start, gap: clock.longestGap(start, end), start, end });
        };
        channel.port2.postMessage(null);
      });
      return;
    }
    if (performance.now() - start > giveUpMs) return finish({ failed: `not done after ${giveUpMs / 1000} s` });
    requestAnimationFrame(check);
  };
  try {
    Promise.resolve(action(arg)).then(check, (error) => finish({ failed: String(error) }));
  } catch (error) {
    finish({ failed: String(error) });
  }
}

// ---- Actions --------------------------------------------------------------------------------

export function chooseSchemaAction({ schema }) {
  const select = document.querySelector('.viewer-explorer select[aria-label="Select schema"]');
  if (!select) throw new Error("no schema picker");
  select.value = schema;
  select.dispatchEvent(new Event("change", { bubbles: true }));
}

export function chooseSchemaInDiagramAction({ schema }) {
  const select = document.querySelector('.diagram select[aria-label="Select schema"]');
  if (!select) throw new Error("no schema picker in the diagram");
  select.value = schema;
  select.dispatchEvent(new Event("change", { bubbles: true }));
}

export function openFilter() {
  if (document.querySelector('input[aria-label="Filter tables"]')) return;
  document.querySelector('button[aria-label="Search Tables"]').click();
}

export function typeInFilterAction({ text }) {
  const input = document.querySelector('input[aria-label="Filter tables"]');
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  setter.call(input, text);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

export function clearFilterAction() {
  document.querySelector('button[aria-label="Clear filter"]').click();
}

export function openTableAction({ table }) {
  const item = document.querySelector(`.viewer-tables__item[title="${table}"]`);
  if (!item) throw new Error(`no table ${table} in the explorer`);
  item.click();
}

export function closeActiveTab() {
  document.querySelector('[role="tab"][aria-selected="true"] .tab-bar__close')?.click();
}

/** A query tab's text is not kept: "Close Tab" in its question, once it is asked. */
export function confirmTabClose() {
  const confirm = [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === "Close Tab");
  confirm?.click();
  return document.querySelectorAll('[role="tab"]').length;
}

export function openJsonViewerAction() {
  document.querySelector('.grid-body [data-row="0"][data-col="2"] .grid-cell__json').click();
}

export function openEditorAction() {
  const cell = document.querySelector('.grid-body [data-row="0"][data-col="1"]');
  cell.dispatchEvent(new MouseEvent("click", { bubbles: true }));
  cell.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
}

export function pressEscape() {
  (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
}

export function clickContinue() {
  const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Continue");
  if (!button) throw new Error("no Continue");
  button.click();
}

export function openQueryTabAction({ sql }) {
  document.querySelector('button[aria-label="New query tab"]').click();
  return new Promise((resolve) => {
    const typeAndRun = () => {
      const content = document.querySelector(".query-tab .cm-content");
      if (!content) return requestAnimationFrame(typeAndRun);
      content.focus();
      const data = new DataTransfer();
      data.setData("text/plain", sql);
      content.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      content.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", code: "Enter", ctrlKey: true, bubbles: true, cancelable: true }));
      resolve();
    };
    typeAndRun();
  });
}

// ---- Conditions -----------------------------------------------------------------------------

/** The schema picker inside `scope` can be set to `schema`: it is there, enabled, and lists it. */
export function pickerOffers({ scope, schema }) {
  const select = document.querySelector(`${scope} select[aria-label="Select schema"]`);
  return select !== null && !select.disabled && [...select.options].some((option) => option.value === schema);
}

export function explorerShowsDone({ firstTable }) {
  return (
    document.querySelector(`.viewer-explorer .viewer-row[data-table="${firstTable}"]`) !== null &&
    document.querySelector(".viewer-explorer .viewer-explorer__loading") === null
  );
}

/** What the explorer shows, for the report of a choice that never showed its first table. */
export function explorerState() {
  const rows = [...document.querySelectorAll(".viewer-explorer .viewer-row[data-table]")].map((row) => row.dataset.table);
  return JSON.stringify({
    picker: document.querySelector('.viewer-explorer select[aria-label="Select schema"]')?.value ?? null,
    loading: document.querySelector(".viewer-explorer .viewer-explorer__loading") !== null,
    rows: rows.length,
    first: rows.slice(0, 3),
  });
}

export function gridShowsDone({ table, cell }) {
  const tab = document.querySelector('[role="tab"][aria-selected="true"]');
  if (!tab || !tab.textContent.includes(table)) return false;
  const first = document.querySelector('.table-tab .grid-body [data-row="0"][data-col="1"]');
  return first !== null && first.textContent.startsWith(cell);
}

export function jsonViewerShowsDone() {
  const viewer = document.querySelector('[role="dialog"][aria-label="JSON"]');
  const pre = viewer?.querySelector("pre");
  return pre !== null && pre !== undefined && pre.textContent.length > 0;
}

export function editorHoldsDone({ length }) {
  const field = document.querySelector(".grid-editor__field");
  return field !== null && field.value.length === length;
}

export function diagramDrawnDone({ tables, confirm, inView = false }) {
  if (confirm && !window.__continued) {
    const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Continue");
    if (button) {
      window.__continued = performance.now();
      button.click();
    }
    return false;
  }
  const counted = document.querySelector(".diagram")?.textContent.includes(`${tables} tables`);
  const loading = [...document.querySelectorAll(".diagram [role='status']")].some((e) => e.textContent.includes("Loading schema"));
  if (!counted || loading) return false;
  // Boxes drawn near, or the far drawing of a whole large schema; with `inView`, one inside the pane.
  const boxes = [...document.querySelectorAll(".diagram-node, .diagram-far__box")];
  if (!inView) return boxes.length > 0;
  const pane = document.querySelector(".diagram-canvas")?.getBoundingClientRect();
  return Boolean(pane) && boxes.some((box) => {
    const r = box.getBoundingClientRect();
    return r.right > pane.left && r.left < pane.right && r.bottom > pane.top && r.top < pane.bottom;
  });
}

export function noAction() {}

/** Presses the canvas's zoom-in button `clicks` times. */
export function zoomInAction({ clicks }) {
  const button = document.querySelector(".react-flow__controls-zoomin");
  if (!button) throw new Error("no zoom-in button");
  for (let i = 0; i < clicks; i++) button.click();
}

/** How many boxes the canvas holds: its overview draws each of them. */
export function boxesHeld() {
  return document.querySelectorAll(".react-flow__minimap-node").length;
}

/** Holds once `ms` have passed since the first check. */
export function timePassedDone({ ms }) {
  window.__watchFrom ??= performance.now();
  if (performance.now() - window.__watchFrom < ms) return false;
  window.__watchFrom = undefined;
  return true;
}

export function queryResultDone() {
  const first = document.querySelector('.query-tab .grid-body [data-row="0"][data-col="0"]');
  return first !== null && first.textContent === "1";
}

/** The time "Continue" was pressed in the last diagram case, then forgotten. */
export function takeContinued() {
  const at = window.__continued;
  window.__continued = undefined;
  return at ?? null;
}

/**
 * Asks for `pages` pages of `size` rows of a table through the bridge, one after another as the
 * grid turns pages (no count), each reply parsed as the page parses it; answers the
 * milliseconds of each of `rounds` rounds.
 */
export function pageTurns({ connectionId, table, pages, size, rounds }) {
  const done = arguments[arguments.length - 1];
  const ipc = window.webkit.messageHandlers.ipc;
  (async () => {
    const times = [];
    for (let round = 0; round < rounds; round++) {
      const start = performance.now();
      for (let page = 1; page <= pages; page++) {
        // The arguments go as their JSON text, as the interface's transport sends them.
        const args = JSON.stringify({ connectionId, schema: "public", table, page, pageSize: size, countRows: false });
        const reply = await ipc.postMessage({ cmd: "get_table_data", args });
        if (typeof reply !== "string") return done({ failed: JSON.stringify(reply).slice(0, 300) });
        JSON.parse(reply);
      }
      times.push(performance.now() - start);
    }
    done({ times });
  })();
}
