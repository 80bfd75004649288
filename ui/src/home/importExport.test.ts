import { beforeEach, describe, expect, it } from "vitest";
import { catalogStore } from "../stores/catalogStore";
import { toastStore } from "../stores/toastStore";
import { installFakeCatalog } from "../test/fakeCatalog";
import { connection } from "../test/records";
import { exportConnectionsToFile, importConnectionsFromFile, importSummary } from "./importExport";

const toasts = () => toastStore.getState().notifications.map(({ message, type }) => ({ message, type }));

beforeEach(() => {
  toastStore.setState({ notifications: [] });
});

describe("import and export", () => {
  it("summarises counts and the reasons of skipped records", () => {
    expect(importSummary({ imported: 1, skipped: 0, skippedRecords: [] })).toBe("Imported 1 connection");
    expect(
      importSummary({
        imported: 2,
        skipped: 2,
        skippedRecords: [
          { index: 1, reason: "missing or empty name" },
          { index: 3, reason: "invalid db_type: PostgreSQL" },
        ],
      }),
    ).toBe(
      "Imported 2 connections, skipped 2 (record 2: missing or empty name; record 4: invalid db_type: PostgreSQL)",
    );
  });

  it("imports the picked file, reloads the catalog and shows the counts", async () => {
    const { db, sent } = installFakeCatalog(
      {},
      {
        "plugin:dialog|open": () => "/tmp/in.json",
        "plugin:fs|read_text_file": () => '[{"name":"a"}]',
        import_connections: () => {
          db.connections.push(connection({ id: "imported" }));
          return { imported: 1, skipped: 1, skippedRecords: [{ index: 0, reason: "missing or empty host" }] };
        },
      },
    );
    await importConnectionsFromFile();
    expect(sent.find((s) => s.cmd === "import_connections")!.args).toEqual({ json: '[{"name":"a"}]' });
    expect(catalogStore.getState().connections.map((c) => c.id)).toEqual(["imported"]);
    expect(toasts()).toEqual([
      { message: "Imported 1 connection, skipped 1 (record 1: missing or empty host)", type: "info" },
    ]);
  });

  it.each([
    ["the command", { import_connections: () => { throw "invalid JSON: expected value at line 1 column 1"; } }, "Import failed: invalid JSON: expected value at line 1 column 1"],
    ["reading the file", { "plugin:fs|read_text_file": () => { throw "Permission denied"; } }, "Import failed: Permission denied"],
  ])("shows an error toast when %s fails", async (_, failing, message) => {
    installFakeCatalog({}, {
      "plugin:dialog|open": () => "/tmp/in.json",
      "plugin:fs|read_text_file": () => "[]",
      ...failing,
    });
    await importConnectionsFromFile();
    expect(toasts()).toEqual([{ message, type: "error" }]);
  });

  it("does nothing when the dialog is cancelled", async () => {
    const { names } = installFakeCatalog({}, { "plugin:dialog|open": () => null, "plugin:dialog|save": () => null });
    await importConnectionsFromFile();
    await exportConnectionsToFile();
    expect(names()).toEqual(["plugin:dialog|open", "plugin:dialog|save"]);
    expect(toasts()).toEqual([]);
  });

  it("writes the export document unchanged and reports it, or reports the failure", async () => {
    const document = '{\n  "connections": [{}, {}],\n  "version": 1\n}';
    let written: unknown;
    installFakeCatalog({}, {
      "plugin:dialog|save": (args) => {
        expect(args).toMatchObject({ defaultPath: "connections.json", filters: [{ name: "JSON", extensions: ["json"] }] });
        return "/tmp/out.json";
      },
      export_connections: () => document,
      "plugin:fs|write_text_file": (args) => {
        written = args;
        return null;
      },
    });
    await exportConnectionsToFile();
    expect(written).toEqual({ path: "/tmp/out.json", contents: document });

    installFakeCatalog({}, {
      "plugin:dialog|save": () => "/tmp/out.json",
      export_connections: () => document,
      "plugin:fs|write_text_file": () => { throw "No space left on device"; },
    });
    await exportConnectionsToFile();
    expect(toasts()).toEqual([
      { message: "Exported 2 connections to /tmp/out.json", type: "success" },
      { message: "Export failed: No space left on device", type: "error" },
    ]);
  });
});
