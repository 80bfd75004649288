import { configure, act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { ExportFormat } from "../api/types";
import { deliverEvent } from "../shell/events";
import { installFakeBridge, type FakeHandler } from "../test/fakeBridge";
import { deferred } from "../test/queryRecords";
import { ExportDialog } from "./ExportDialog";
import { ExportJobTracker } from "./exportProgress";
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

describe("ExportJobTracker", () => {
  const event = (job_id: string, rows: number) => ({ job_id, status: "running" as const, rows, error: null });
  it("follows the first job seen while running, and nothing else", () => {
    const tracker = new ExportJobTracker();
    expect(tracker.accept(event("a", 1))).toBeNull();
    tracker.start();
    expect(tracker.accept(event("a", 5000))).toBe(5000);
    expect(tracker.accept(event("b", 9))).toBeNull();
    tracker.stop();
    expect(tracker.accept(event("a", 6000))).toBeNull();
    tracker.start();
    expect(tracker.accept(event("a", 7000))).toBeNull();
    expect(tracker.accept(event("c", 1))).toBe(1);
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
      { cmd: "export_query_to_file", args: { connectionId: "c1", sql: "SELECT 1", format: "jsonl", path: "/tmp/out.jsonl" } },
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

  it("shows the rows of an unknown job's events, ignores a second job's, and the backend's failure text", async () => {
    const reply = deferred<unknown>();
    renderDialog({ "plugin:dialog|save": () => "/tmp/x.csv", export_query_to_file: () => reply.promise });
    await act(async () => fireEvent.click(exportButton()));
    act(() => deliverEvent("export-progress", { job_id: "5c1e0f0a-1", status: "running", rows: 5000, error: null }));
    expect(screen.getByText("5000 rows")).toBeInTheDocument();
    act(() => deliverEvent("export-progress", { job_id: "other-job", status: "running", rows: 1, error: null }));
    expect(screen.getByText("5000 rows")).toBeInTheDocument();
    expect(exportButton()).toBeDisabled();
    await act(async () => reply.reject("Export accepts a single query"));
    expect(screen.getByRole("alert")).toHaveTextContent("Export accepts a single query");
    expect(screen.queryByText("5000 rows")).toBeNull();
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
    expect(sent.at(-1)).toEqual({ cmd: "cancel_query", args: { connectionId: "c1" } });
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
