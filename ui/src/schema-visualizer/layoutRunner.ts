import { packedBuffers, type PackedLayout, type PackedPlaces } from "./layoutMessage";

/**
 * Lays a diagram out and shapes it for a window of `aspect`; `abandoned` ends the work under
 * way when the diagram is no longer wanted.
 */
export type LayoutRunner = (input: PackedLayout, abandoned: AbortSignal, aspect: number) => Promise<PackedPlaces>;

/** What the page sends the layout worker, and what it answers. */
export interface LayoutRequest {
  input: PackedLayout;
  aspect: number;
}
export type LayoutReply = { places: PackedPlaces } | { error: string };

export const ABANDONED = "Layout abandoned";

type WorkerLike = Pick<Worker, "postMessage" | "terminate" | "onmessage" | "onerror">;
const newLayoutWorker = (): WorkerLike =>
  new Worker(new URL("./layout.worker.ts", import.meta.url), { type: "module", name: "schema-layout" });
let workerFactory: () => WorkerLike = newLayoutWorker;

// A worker of its own for each layout, ended as soon as it answers or the layout is abandoned:
// nothing of a layout outlives it.
const inWorker: LayoutRunner = (input, abandoned, aspect) =>
  new Promise<PackedPlaces>((resolve, reject) => {
    if (abandoned.aborted) return reject(new DOMException(ABANDONED, "AbortError"));
    const worker = workerFactory();
    const end = () => {
      worker.terminate();
      abandoned.removeEventListener("abort", onAbandoned);
    };
    const onAbandoned = () => {
      end();
      reject(new DOMException(ABANDONED, "AbortError"));
    };
    abandoned.addEventListener("abort", onAbandoned);
    worker.onmessage = (event: MessageEvent<LayoutReply>) => {
      end();
      if ("places" in event.data) resolve(event.data.places);
      else reject(new Error(event.data.error));
    };
    worker.onerror = (event) => {
      end();
      reject(new Error(event.message || "the layout failed"));
    };
    // The input's buffers go with it: a diagram is laid out once.
    worker.postMessage({ input, aspect } satisfies LayoutRequest, packedBuffers(input));
  });

let runner: LayoutRunner = inWorker;

export const runLayout: LayoutRunner = (input, abandoned, aspect) => runner(input, abandoned, aspect);

/** For a page without workers (the test environment): lay out some other way. */
export function setLayoutRunner(replacement: LayoutRunner | null): void {
  runner = replacement ?? inWorker;
}

/** For the test environment: the workers the layouts run in. */
export function setLayoutWorkerFactory(replacement: (() => WorkerLike) | null): void {
  workerFactory = replacement ?? newLayoutWorker;
}
