import { configure, act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { ExportFormat } from "../api/types";
import { deliverEvent } from "../shell/events";
import { installFakeBridge, type FakeHandler } from "../test/fakeBridge";
import { deferred } from "../test/queryRecords";
import { workspaceStore } from "../stores/workspaceStore";
import { ExportDialog } from "./ExportDialog";
import { progressRows } from "./exportProgress";
import { defaultExportFileName, exportFileFilter, selectAllFrom } from "./exportTarget";

// These draw whole views in jsdom; on a busy machine that takes a while, which is no failure.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

describe("selectAllFrom", () => {
  it.each([
    ["mysql", "shop", "or`ders", "SELECT * FROM `shop`.`or``ders`"],
    ["mariadb", "shop", "orders", "SELECT * FROM `shop`.`orders`"],
    ["postgresql", 'pub"lic', "t", 'SELECT * FROM "pub""lic"."t"'],
    ["sqlite", "main", 'a"b', 'SELECT * FROM "main"."a""b"'],
  ])("%s %s.%s", (engine, schema, table, sql) => {
    expect(selectAllFrom(schema, table, engine)).toBe(sql);
  });
});

it.each([
  ["csv", "export.csv", { name: "CSV", extensions: ["csv"] }],
  ["jsonl", "export.jsonl", { name: "JSONL", extensions: ["jsonl"] }],
  ["json", "export.json", { name: "JSON", extensions: ["json"] }],
] as const)("%s offers %s with its one filter", (format, name, filter) => {
  expect(defaultExportFileName(format as ExportFormat)).toBe(name);
  expect(exportFileFilter(format as ExportFormat)).toEqual(filter);
});

describe("progressRows", () => {
  const event = (run_id: string | undefined, rows: number) => ({ job_id: "j", run_id, status: "running" as const, rows, error: null });
  it.each([
    ["its own run's event", "export-a", event("export-a", 5000), 5000],
    ["another run's event", "export-a", event("export-b", 9), null],
    ["an event without a run", "export-a", event(undefined, 9), null],
    ["any event while no export runs", null, event("export-a", 9), null],
  ] as const)("%s", (_case, runId, seen, rows) => {
    expect(progressRows(seen, runId)).toBe(rows);
  });
});

function renderDialog(handlers: Record<string, FakeHandler>, query = "SELECT 1") {
  const sent = installFakeBridge(handlers);
  const onClose = vi.fn();
  render(<ExportDialog connectionId="c1" query={query} onClose={onClose} />);
  return { sent, onClose };
}

const exportButton = () => screen.getByRole("button", { name: "Export" });

describe("ExportDialog", () => {
  it("asks for a file first, exports to it and shows the row count from the reply", async () => {
    const { sent } = renderDialog({
      "plugin:dialog|save": () => "/tmp/out.jsonl",
      export_query_to_file: () => ({ path: "/tmp/out.jsonl", rows_written: 1200 }),
    });
    fireEvent.change(screen.getByRole("combobox", { name: "Format" }), { target: { value: "jsonl" } });
    await act(async () => fireEvent.click(exportButton()));
    expect(sent).toEqual([
      { cmd: "plugin:dialog|save", args: { defaultPath: "export.jsonl", filters: [{ name: "JSONL", extensions: ["jsonl"] }] } },
      { cmd: "export_query_to_file", args: { connectionId: "c1", sql: "SELECT 1", format: "jsonl", path: "/tmp/out.jsonl", runId: expect.stringMatching(/^export-/) } },
    ]);
    expect(screen.getByText("1200 rows written")).toBeInTheDocument();
    expect(screen.getByText("/tmp/out.jsonl")).toBeInTheDocument();
  });

  it("returns to idle when the file choice is cancelled, with no export sent", async () => {
    const { sent } = renderDialog({ "plugin:dialog|save": () => null });
    await act(async () => fireEvent.click(exportButton()));
    expect(sent.map((s) => s.cmd)).toEqual(["plugin:dialog|save"]);
    expect(exportButton()).toBeEnabled();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the rows of its own run's events, ignores another run's, and the backend's failure text", async () => {
    const reply = deferred<unknown>();
    const { sent } = renderDialog({ "plugin:dialog|save": () => "/tmp/x.csv", export_query_to_file: () => reply.promise });
    await act(async () => fireEvent.click(exportButton()));
    const runId = sent.find((s) => s.cmd === "export_query_to_file")!.args.runId as string;
    expect(runId).toMatch(/^export-/);
    act(() => deliverEvent("export-progress", { job_id: "5c1e0f0a-1", run_id: runId, status: "running", rows: 5000, error: null }));
    expect(screen.getByText("5000 rows")).toBeInTheDocument();
    act(() => deliverEvent("export-progress", { job_id: "other-job", run_id: "run-else", status: "running", rows: 1, error: null }));
    expect(screen.getByText("5000 rows")).toBeInTheDocument();
    expect(exportButton()).toBeDisabled();
    await act(async () => reply.reject("Export accepts a single query"));
    expect(screen.getByRole("alert")).toHaveTextContent("Export accepts a single query");
    expect(screen.queryByText("5000 rows")).toBeNull();
  });

  it("shows neither progress nor outcome of its export once the workspace has switched", async () => {
    const reply = deferred<unknown>();
    const { sent } = renderDialog({ "plugin:dialog|save": () => "/tmp/x.csv", export_query_to_file: () => reply.promise });
    await act(async () => fireEvent.click(exportButton()));
    const runId = sent.find((s) => s.cmd === "export_query_to_file")!.args.runId as string;
    const progress = (rows: number) =>
      act(() => deliverEvent("export-progress", { job_id: "j", run_id: runId, status: "running", rows, error: null }));
    progress(10);
    expect(screen.getByText("10 rows")).toBeInTheDocument();
    act(() => void workspaceStore.getState().open("c1", "archive"));
    progress(20);
    expect(screen.getByText("10 rows")).toBeInTheDocument();
    await act(async () => reply.resolve({ path: "/tmp/x.csv", rows_written: 30 }));
    expect(screen.queryByText("30 rows written")).toBeNull();
  });

  it("Cancel clears running once cancel_query replied, before the export ends", async () => {
    const reply = deferred<unknown>();
    const cancelled = deferred<unknown>();
    const { sent } = renderDialog({
      "plugin:dialog|save": () => "/tmp/x.csv",
      export_query_to_file: () => reply.promise,
      cancel_query: () => cancelled.promise,
    });
    await act(async () => fireEvent.click(exportButton()));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Cancel" })));
    // The dialog's own run only: the editor's run on the same connection goes on.
    const runId = sent.find((s) => s.cmd === "export_query_to_file")!.args.runId;
    expect(sent.at(-1)).toEqual({ cmd: "cancel_query", args: { connectionId: "c1", runId } });
    expect(exportButton()).toBeDisabled();
    await act(async () => cancelled.reject("no running query"));
    expect(exportButton()).toBeEnabled();
    expect(screen.queryByText("no running query")).toBeNull();
    await act(async () => reply.reject("canceling statement due to user request"));
    expect(screen.getByRole("alert")).toHaveTextContent("canceling statement due to user request");
  });

  it("closes on Escape while running without sending cancel_query", async () => {
    const { sent, onClose } = renderDialog({
      "plugin:dialog|save": () => "/tmp/x.csv",
      export_query_to_file: () => new Promise(() => {}),
    });
    await act(async () => fireEvent.click(exportButton()));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
    expect(sent.map((s) => s.cmd)).not.toContain("cancel_query");
  });

  it("keeps a chosen path when the format changes, and a failing picker shows nothing", async () => {
    let fail = false;
    renderDialog({
      "plugin:dialog|save": () => {
        if (fail) throw "portal gone";
        return "/tmp/a.csv";
      },
    });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Choose file…" })));
    fireEvent.change(screen.getByRole("combobox", { name: "Format" }), { target: { value: "json" } });
    expect(screen.getByText("/tmp/a.csv")).toBeInTheDocument();
    fail = true;
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Choose file…" })));
    expect(screen.queryByText("portal gone")).toBeNull();
  });
});
