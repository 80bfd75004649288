// The diagram's layout worker: one layout a worker, off the page's thread, so that a long
// layout never stops the window from painting; the page ends the worker when it has answered
// or when its layout is no longer wanted.
import { layOut } from "./elkLayout";
import { unpackLayout } from "./layoutMessage";
import { shapeForWindow } from "./rowWrap";
import type { LayoutReply, LayoutRequest } from "./layoutRunner";

// The refined engine, for the graphs it lays out, runs here on the worker's thread.
const loadElk = async () => new (await import("elkjs/lib/elk.bundled.js")).default();

self.onmessage = async (event: MessageEvent<LayoutRequest>) => {
  let reply: LayoutReply;
  try {
    // Shaped here too: for a schema of tens of thousands of tables, wrapping and folding its
    // rows held the page for hundreds of milliseconds.
    const input = unpackLayout(event.data.input);
    reply = { positions: shapeForWindow(input, await layOut(input, loadElk), event.data.aspect) };
  } catch (reason) {
    reply = { error: reason instanceof Error ? reason.message : String(reason) };
  }
  self.postMessage(reply);
};
