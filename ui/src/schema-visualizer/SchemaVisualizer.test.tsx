import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import ELK from "elkjs/lib/elk.bundled.js";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { SchemaGraph } from "../api/types";
import { tabStore } from "../stores/tabStore";
import { whenBridgeQuiet } from "../shell";
import { installFakeBridge } from "../test/fakeBridge";
import { diagramStore } from "./diagramStore";
import { layOutPacked } from "./layoutJob";
import { setLayoutRunner, setLayoutWorkerFactory, type LayoutRunner } from "./layoutRunner";
import SchemaVisualizer from "./SchemaVisualizer";
import { fk, generatedSchema, graphOf, pk, tableNode } from "../test/schemaGraphs";
import { workspaceStore } from "../stores/workspaceStore";

// jsdom has neither workers nor layout: the same engine runs in the page, and the canvas
// measures nothing.
const inPage =
  (elk: InstanceType<typeof ELK>): LayoutRunner =>
  (input, _abandoned, aspect) =>
    layOutPacked(input, aspect, async () => elk);
beforeAll(() => {
  setLayoutRunner(inPage(new ELK()));
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});
afterAll(() => setLayoutRunner(null));

const shop = graphOf([tableNode("orders", [pk(), fk("user_id", "public", "users")]), tableNode("users", [pk()])]);

beforeEach(() => {
  tabStore.getState().reset();
  diagramStore.getState().reset();
  act(() => {
    workspaceStore.getState().populate(["shop"], ["public", "sales"], []);
    workspaceStore.getState().setCurrentDatabase("shop");
    workspaceStore.getState().setCurrentSchema("public");
  });
});

// Laying out runs in the page here, which takes its time on a busy machine.
const drawn = (count: string) => screen.findByText(count, {}, { timeout: 15_000 });
const show = () => render(<SchemaVisualizer connectionId="c-1" />);
const graphsSent = (sent: { cmd: string; args: Record<string, unknown> }[]) =>
  sent.filter((c) => c.cmd === "get_schema_graph").map((c) => c.args.schema);

// The layout runs in the page under jsdom, slow on a loaded machine.
describe("schema visualiser", { timeout: 30_000 }, () => {
  it("draws the current schema's boxes and counts its tables", async () => {
    const sent = installFakeBridge({ get_schema_graph: () => shop });
    const { container } = show();
    expect(screen.getByRole("status")).toHaveTextContent("Loading schema...");
    await drawn("2 tables");
    expect(graphsSent(sent)).toEqual(["public"]);
    expect([...container.querySelectorAll("[data-table]")].map((e) => e.getAttribute("data-table"))).toEqual(["orders", "users"]);
    expect(diagramStore.getState().edges.map((e) => e.id)).toEqual(["orders.user_id->users.id"]);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("draws the canvas in the page's theme, and follows a change of it", async () => {
    installFakeBridge({ get_schema_graph: () => shop });
    const { container } = show();
    await drawn("2 tables");
    const canvas = () => container.querySelector(".react-flow")!;
    expect(canvas()).toHaveClass("dark");
    act(() => document.documentElement.classList.add("light"));
    await waitFor(() => expect(canvas()).toHaveClass("light"));
    expect(canvas()).not.toHaveClass("dark");
    act(() => document.documentElement.classList.remove("light"));
    await waitFor(() => expect(canvas()).toHaveClass("dark"));
  });

  it("drops a reply for a schema that is no longer current", async () => {
    const replies: Record<string, (graph: SchemaGraph) => void> = {};
    installFakeBridge({
      get_schema_graph: ({ schema }) => new Promise<SchemaGraph>((resolve) => (replies[schema as string] = resolve)),
    });
    show();
    await waitFor(() => expect(replies.public).toBeDefined());
    act(() => workspaceStore.getState().setCurrentSchema("sales"));
    await waitFor(() => expect(replies.sales).toBeDefined());
    replies.sales!(graphOf([tableNode("invoices", [pk()], "sales")]));
    await drawn("1 table");
    replies.public!(shop);
    await new Promise((r) => setTimeout(r, 50));
    expect(diagramStore.getState().nodes.map((n) => n.id)).toEqual(["invoices"]);
    expect(screen.getByText("1 table")).toBeInTheDocument();
  });

  it("keeps showing Loading schema... while no schema is current, and sends nothing", async () => {
    const sent = installFakeBridge({ get_schema_graph: () => shop });
    act(() => workspaceStore.getState().setCurrentSchema(null));
    show();
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.getByRole("status")).toHaveTextContent("Loading schema...");
    expect(graphsSent(sent)).toEqual([]);
  });

  it("shows a failure with Retry, which loads again", async () => {
    let fail = true;
    installFakeBridge({
      get_schema_graph: () => {
        if (fail) throw 'relation "x" does not exist';
        return shop;
      },
    });
    show();
    expect(await screen.findByRole("alert")).toHaveTextContent('Failed to load schema: relation "x" does not exist');
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await drawn("2 tables");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("says when the schema has no tables, and an export of nothing fails beside the button", async () => {
    installFakeBridge({ get_schema_graph: () => ({ tables: [], relationships: [] }) });
    show();
    expect(await screen.findByText('No tables found in schema "public"')).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    fireEvent.click(screen.getByRole("button", { name: "PNG" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Export failed: Nothing to export");
    expect(screen.queryByRole("group", { name: "Export" })).toBeNull();
  });

  it("offers no JPEG with a transparent background", async () => {
    installFakeBridge({ get_schema_graph: () => shop });
    show();
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    const formats = () =>
      screen.getAllByRole("button").map((b) => b.textContent).filter((t) => ["PNG", "JPEG", "SVG"].includes(t ?? ""));
    expect(formats()).toEqual(["PNG", "JPEG", "SVG"]);
    fireEvent.click(screen.getByLabelText("Transparent"));
    expect(formats()).toEqual(["PNG", "SVG"]);
    await drawn("2 tables");
  });

  it("asks before drawing more than 200 tables; declining keeps the view as it was", async () => {
    const big = generatedSchema(201);
    installFakeBridge({ get_schema_graph: ({ schema }) => (schema === "sales" ? big : shop) });
    show();
    await drawn("2 tables");
    act(() => workspaceStore.getState().setCurrentSchema("sales"));
    const question = await screen.findByRole("dialog");
    expect(question).toHaveTextContent("This schema has 201 tables. Rendering the full diagram may be slow. Continue?");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByText("2 tables")).toBeInTheDocument();
    expect(diagramStore.getState().nodes.map((n) => n.id)).toEqual(["orders", "users"]);

    fireEvent.click(screen.getByRole("button", { name: "Reset Layout" }));
    fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
    await screen.findByText("201 tables", {}, { timeout: 30_000 });
  }, 40_000);

  it("selects an edge on click and clears it on a second click; the legend follows", async () => {
    installFakeBridge({ get_schema_graph: () => shop });
    show();
    await drawn("2 tables");
    act(() => diagramStore.getState().toggleEdge("orders.user_id->users.id"));
    const entry = (label: string) => screen.getByText(new RegExp(`^${label.replace(".", "\\.")} `)).closest("li")!;
    expect(entry("1:N")).toHaveClass("diagram-legend__entry--chosen");
    expect(entry("1:1")).toHaveStyle({ opacity: "0.2" });
    act(() => diagramStore.getState().toggleEdge("orders.user_id->users.id"));
    expect(diagramStore.getState().selectedEdgeId).toBeNull();
    expect(entry("1:1")).toHaveStyle({ opacity: "1" });
  });

  it("collapses a box to its key columns", async () => {
    const wide = graphOf([tableNode("users", [pk(), { ...pk("note"), is_pk: false, is_unique: false }])]);
    installFakeBridge({ get_schema_graph: () => wide });
    const { container } = show();
    await drawn("1 table");
    // The canvas keeps boxes hidden until it has measured them, which jsdom never does.
    const toggle = (name: string) => container.querySelector(`.diagram-node button[aria-label="${name}"]`);
    fireEvent.click(toggle("Collapse columns")!);
    expect(screen.getByText("+1 more columns")).toBeInTheDocument();
    expect(toggle("Expand columns")).not.toBeNull();
  });

  it("lets go of the diagram's boxes, lines and tables once the view is left", async () => {
    installFakeBridge({ get_schema_graph: () => shop });
    const view = show();
    await drawn("2 tables");
    const drawnParts = weaklyHeld();
    view.unmount();
    // A weakly held object lives on until the task that last read it ends: a task each round.
    for (let round = 0; round < 10 && drawnParts.some((part) => part.deref() !== undefined); round++) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      collectGarbage();
    }
    expect(drawnParts.map((part) => part.deref() !== undefined)).toEqual([false, false, false]);
  });

  it("asks for the page's memory back once the view is left and its diagram let go", async () => {
    // An earlier test's view may still wait to ask, on the bridge it had.
    await whenBridgeQuiet();
    let boxesAtRelease: number | undefined;
    const sent = installFakeBridge({
      get_schema_graph: () => shop,
      "plugin:webview|release_memory": () => {
        boxesAtRelease = diagramStore.getState().nodes.length;
        return true;
      },
    });
    const view = show();
    await drawn("2 tables");
    const releases = () => sent.filter(({ cmd }) => cmd === "plugin:webview|release_memory");
    expect(releases()).toEqual([]);
    view.unmount();
    // It waits for the bridge to be quiet a moment.
    await waitFor(() => expect(releases()).toHaveLength(1), { timeout: 10_000 });
    expect(boxesAtRelease).toBe(0);
  });
});

setFlagsFromString("--expose-gc");
const collectGarbage = runInNewContext("gc") as () => void;
// Made here, so that the test itself holds none of them.
function weaklyHeld(): WeakRef<object>[] {
  const { nodes, edges } = diagramStore.getState();
  return [new WeakRef(nodes[0]!), new WeakRef(edges[0]!), new WeakRef(nodes[0]!.data.table)];
}

// A layout runs in a worker of its own; a stand-in records what the diagram asks of it.
class StandInWorker {
  static made: StandInWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  posted: unknown[] = [];
  terminated = false;
  constructor() {
    StandInWorker.made.push(this);
  }
  postMessage(message: unknown) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  answer(places: number[]) {
    this.onmessage?.({ data: { places: new Float64Array(places) } } as MessageEvent);
  }
}

describe("the layout's worker", () => {
  beforeEach(() => {
    StandInWorker.made = [];
    setLayoutRunner(null);
    setLayoutWorkerFactory(() => new StandInWorker() as unknown as Worker);
  });
  afterAll(() => setLayoutWorkerFactory(null));
  afterAll(() => setLayoutRunner(inPage(new ELK())));

  it("is asked for the window's shape and ended once it has answered; its places are drawn as they come", async () => {
    installFakeBridge({ get_schema_graph: () => shop });
    show();
    await waitFor(() => expect(StandInWorker.made).toHaveLength(1));
    const [worker] = StandInWorker.made;
    expect(worker!.posted).toEqual([expect.objectContaining({ aspect: window.innerWidth / window.innerHeight })]);
    // Orders first, as the graph lists it.
    act(() => worker!.answer([40, 40, 40, 300]));
    await drawn("2 tables");
    expect(worker!.terminated).toBe(true);
    // The worker shapes the layout for the window: the page moves no box again.
    expect(Object.fromEntries(diagramStore.getState().nodes.map((node) => [node.id, node.position]))).toEqual({
      orders: { x: 40, y: 40 },
      users: { x: 40, y: 300 },
    });
  });

  it("is ended when its layout is abandoned: another schema chosen, or the view left", async () => {
    installFakeBridge({ get_schema_graph: () => shop });
    const view = show();
    await waitFor(() => expect(StandInWorker.made).toHaveLength(1));
    act(() => workspaceStore.getState().setCurrentSchema("sales"));
    await waitFor(() => expect(StandInWorker.made).toHaveLength(2));
    expect(StandInWorker.made[0]!.terminated).toBe(true);
    expect(StandInWorker.made[1]!.terminated).toBe(false);
    view.unmount();
    expect(StandInWorker.made[1]!.terminated).toBe(true);
    // An answer from an ended layout changes nothing.
    act(() => StandInWorker.made[0]!.answer([0, 0, 0, 0]));
    expect(diagramStore.getState().nodes).toEqual([]);
  });
});
