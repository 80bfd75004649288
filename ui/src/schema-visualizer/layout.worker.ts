// The diagram's layout worker: one layout a worker, off the page's thread, so that a long
// layout never stops the window from painting; the page ends the worker when it has answered
// or when its layout is no longer wanted.
import { layOutPacked } from "./layoutJob";
import type { LayoutReply, LayoutRequest } from "./layoutRunner";

// The refined engine, for the graphs it lays out, runs here on the worker's thread.
const loadElk = async () => new (await import("elkjs/lib/elk.bundled.js")).default();

self.onmessage = async (event: MessageEvent<LayoutRequest>) => {
  let reply: LayoutReply;
  try {
    reply = { places: await layOutPacked(event.data.input, event.data.aspect, loadElk) };
  } catch (reason) {
    reply = { error: reason instanceof Error ? reason.message : String(reason) };
  }
  self.postMessage(reply, { transfer: "places" in reply ? [reply.places.buffer as ArrayBuffer] : [] });
};
