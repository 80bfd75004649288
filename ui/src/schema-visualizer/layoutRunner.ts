import ELK from "elkjs/lib/elk-api";
import type { LayoutInput, Positions } from "./diagramModel";
import { layoutWithElk } from "./elkLayout";

export type LayoutRunner = (input: LayoutInput) => Promise<Positions>;

let elk: InstanceType<typeof ELK> | null = null;

// One worker for the page's life, started on the first layout.
const inWorker: LayoutRunner = (input) => {
  elk ??= new ELK({
    workerFactory: () =>
      new Worker(new URL("./layout.worker.ts", import.meta.url), { type: "module", name: "schema-layout" }),
  });
  return layoutWithElk(elk, input);
};

let runner: LayoutRunner = inWorker;

export const runLayout: LayoutRunner = (input) => runner(input);

/** For a page without workers (the test environment): lay out some other way. */
export function setLayoutRunner(replacement: LayoutRunner | null): void {
  runner = replacement ?? inWorker;
}
