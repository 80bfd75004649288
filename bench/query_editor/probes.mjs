// What the bench runs inside the page. Times are taken there, where the work happens, so the
// figures leave out WebDriver's own round trips and the backend's work. Each function is sent
// to the page as it stands, so it uses nothing from this module.

/** Notes, for every key press, the time to the frame painted after it. */
export function installTypingProbe() {
  if (window.__typingProbe) return;
  const probe = (window.__typingProbe = { samples: [] });
  window.addEventListener(
    "keydown",
    () => {
      const pressed = performance.now();
      // A frame's callbacks run before it is painted; a message posted from one arrives after.
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => probe.samples.push(performance.now() - pressed);
        channel.port2.postMessage(null);
      });
    },
    true,
  );
}

/**
 * Times an armed run in two parts: from Ctrl+Enter until the request has left the page (the
 * bridge's postMessage has returned), and from the reply's arrival until the frame that paints
 * the grid with the run's marker in its first cell. The bridge is wrapped, not replaced: every
 * message still goes through as it would.
 */
export function installRunProbe() {
  if (window.__runProbe) return;
  const probe = (window.__runProbe = { armed: null, run: null });
  window.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey) || !probe.armed) return;
      probe.run = { marker: probe.armed, pressed: performance.now() };
      probe.armed = null;
    },
    true,
  );
  // The header is the grid's row 1; the first row of the result is row 2.
  const firstRow = () => document.querySelector('.query-tab__results [role="row"][aria-rowindex="2"]');
  const firstCell = () => firstRow()?.querySelector('[role="gridcell"]')?.textContent;
  const watchForGrid = (run) => {
    const frame = () => {
      if (firstCell() !== run.marker) {
        if (performance.now() - run.replied > 30_000) {
          run.failed = `the grid never showed ${run.marker} in its first cell: ${firstRow()?.outerHTML.slice(0, 400) ?? "no first row"}`;
        }
        else requestAnimationFrame(frame);
        return;
      }
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (run.painted = performance.now());
      channel.port2.postMessage(null);
    };
    requestAnimationFrame(frame);
  };
  const handler = Object.getPrototypeOf(window.webkit.messageHandlers.ipc);
  const post = handler.postMessage;
  handler.postMessage = function (message) {
    const reply = post.call(this, message);
    const run = probe.run;
    if (run && run.sent === undefined && message?.cmd === "execute_query_multi") {
      run.sent = performance.now();
      // The page sends the arguments as their JSON text.
      const { args } = message;
      run.length = (typeof args === "string" ? JSON.parse(args) : args).query.length;
      reply.then(
        (answer) => {
          run.replied = performance.now();
          // A long reply answers first with the count of its parts, which the page then takes.
          const parted = typeof answer === "object" && answer !== null && "parted" in answer;
          if (typeof answer !== "string" && !parted) run.failed = `the run failed: ${JSON.stringify(answer)}`;
          else watchForGrid(run);
        },
        (reason) => (run.failed = `the run failed: ${String(reason)}`),
      );
    }
    return reply;
  };
}

/** Arms the run probe for the next Ctrl+Enter, whose grid must show marker first. */
export function armRun(marker) {
  window.__runProbe.armed = marker;
  window.__runProbe.run = null;
}

/** Waits (async script) for the armed run to be painted, or to fail. */
export function awaitRun(done) {
  const started = performance.now();
  const check = () => {
    const run = window.__runProbe.run;
    if (run && (run.painted !== undefined || run.failed)) return done(run);
    if (performance.now() - started > 40_000) return done({ ...run, failed: run ? "no painted grid" : "no Ctrl+Enter seen" });
    setTimeout(check, 20);
  };
  check();
}

/** Starts a batch of typing samples afresh. */
export function clearTypingSamples() {
  window.__typingProbe.samples = [];
}

/** Waits (async script) until count key presses have their frame, for at most 10 s. */
export function awaitTypingSamples(count, done) {
  const started = performance.now();
  const check = () => {
    const { samples } = window.__typingProbe;
    if (samples.length >= count || performance.now() - started > 10_000) return done(samples.slice());
    setTimeout(check, 5);
  };
  check();
}

/** Pastes text into the focused editor as the clipboard would hand it over. */
export function pasteIntoEditor(text) {
  const content = document.querySelector(".cm-content");
  content.focus();
  const data = new DataTransfer();
  data.setData("text/plain", text);
  content.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
}

/** The editor's line numbers on screen and the texts of its first and last drawn lines. */
export function editorShows() {
  // The gutter's hidden spacer holds the widest number, not a line of the text.
  const numbers = [...document.querySelectorAll(".cm-lineNumbers .cm-gutterElement")]
    .filter((e) => e.style.visibility !== "hidden")
    .map((e) => Number(e.textContent));
  const lines = [...document.querySelectorAll(".cm-content .cm-line")];
  return {
    lastNumber: Math.max(0, ...numbers.filter(Number.isFinite)),
    firstLine: lines[0]?.textContent ?? "",
    lastLine: lines.at(-1)?.textContent ?? "",
  };
}
