import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CellValue, ColumnInfo, CutCell, QueryResult } from "../../api/types";
import { ResultGrid } from "../../query-editor/ResultGrid";
import { catalogStore } from "../../stores/catalogStore";
import { changesStore } from "../../stores/changesStore";
import { tabStore } from "../../stores/tabStore";
import { toastStore } from "../../stores/toastStore";
import { installFakeBridge, type SentCommand } from "../../test/fakeBridge";
import { installFakeClipboard } from "../../test/fakeClipboard";
import { column, pk, PG_SHOP, resetWorkspace } from "../../test/queueRecords";
import { connection } from "../../test/records";
import { CUT_ROWS_REFUSED, cutCellsOf, wholeRows } from "./cutCells";
import type { GridExports } from "./gridExports";
import { TableWorkspace } from "../TableWorkspace";

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const PREFIX = 64 * 1024;
// A 20 MB text and a document of 40,000 members, as the backend holds them whole; a text of
// 200 KiB, long enough to arrive cut and short enough for a plain text field.
const HUGE_TEXT = "x".repeat(20 * 1024 * 1024);
const LONG_TEXT = "y".repeat(200 * 1024);
let WHOLE_TEXT = HUGE_TEXT;
const WHOLE_DOC = Object.fromEntries(Array.from({ length: 40_000 }, (_, i) => [`key${i}`, i]));
const DOC_TEXT = JSON.stringify(WHOLE_DOC);

const COLUMNS: ColumnInfo[] = [
  pk("id", { data_type: "integer" }),
  column("body", { data_type: "text", is_nullable: true }),
  column("doc", { data_type: "jsonb", is_nullable: true }),
];
// Row 1 arrives cut in both long columns; row 2 is short.
const cuts = (): CutCell[] => [
  { row: 0, column: 1, length: WHOLE_TEXT.length },
  { row: 0, column: 2, length: DOC_TEXT.length },
];
const page = (): QueryResult => ({
  columns: COLUMNS,
  rows: [
    [1, WHOLE_TEXT.slice(0, PREFIX), DOC_TEXT.slice(0, PREFIX)],
    [2, "short", { a: 1 }],
  ],
  total_rows: 2,
  page: 1,
  page_size: 50,
  execution_time_ms: 1,
  cut_cells: cuts(),
});

let sent: SentCommand[];
const cellReads = () => sent.filter((c) => c.cmd === "get_cell_value").map((c) => c.args);

beforeEach(() => {
  WHOLE_TEXT = HUGE_TEXT;
  tabStore.getState().reset();
  changesStore.getState().reset();
  resetWorkspace(PG_SHOP);
  toastStore.setState({ notifications: [] });
  catalogStore.setState({ connections: [connection({ id: "pg", name: "Shop", db_type: "postgresql" })] });
  sent = installFakeBridge({
    get_table_data: () => page(),
    get_enums: () => [],
    get_cell_value: ({ column }) => (column === "body" ? WHOLE_TEXT : WHOLE_DOC),
  });
});

const cell = (row: number, col: number) => document.querySelector<HTMLElement>(`[data-row="${row}"][data-col="${col}"]`)!;

async function openPosts(exports?: GridExports) {
  render(<TableWorkspace exports={exports} />);
  act(() => void tabStore.getState().openTab("public", "posts"));
  await waitFor(() => expect(cell(1, 1)).toHaveTextContent("short"));
}

describe("cells that arrive cut", () => {
  it("draw a bounded part and their whole size, and send nothing until opened", async () => {
    await openPosts();
    expect(cell(0, 1).textContent!.length).toBeLessThan(2000);
    expect(within(cell(0, 1)).getByText("20.0 MiB")).toBeInTheDocument();
    expect(cell(0, 1)).toHaveAttribute("title", "Only the first 64 KiB of 20.0 MiB reached the page");
    expect(within(cell(0, 2)).getByRole("button")).toHaveTextContent("{ … }");
    expect(cell(1, 2)).toHaveTextContent("{ 1 key }");
    expect(cellReads()).toEqual([]);
  });

  it("open the editor on the whole value, read by the row's key; the edit stages it as the old value", async () => {
    WHOLE_TEXT = LONG_TEXT;
    await openPosts();
    fireEvent.doubleClick(cell(0, 1));
    const field = await screen.findByRole("textbox", { name: "Edit body" });
    expect((field as HTMLTextAreaElement).value).toHaveLength(WHOLE_TEXT.length);
    expect(cellReads()).toEqual([{ connectionId: "pg", schema: "public", table: "posts", column: "body", key: { id: 1 } }]);
    fireEvent.change(field, { target: { value: "replaced" } });
    fireEvent.keyDown(field, { key: "Enter" });
    const [change] = changesStore.getState().changesQueue;
    expect(change!.primaryKey).toEqual({ id: 1 });
    expect((change!.oldData!.body as string).length).toBe(WHOLE_TEXT.length);
    // The row as seen, the other cut cell left out: its first bytes are not what the row holds.
    expect(Object.keys(change!.oldData!)).toEqual(["id", "body"]);
    expect(change!.newData).toEqual({ body: "replaced" });
  });

  it("stay out of the row a delete is held to, which holds what was seen", async () => {
    await openPosts();
    const boxes = screen.queryAllByRole("checkbox", { name: /^Select row/ });
    fireEvent.click(boxes[0]!);
    fireEvent.click(boxes[1]!);
    fireEvent.click(screen.getByRole("button", { name: "Actions" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete selected rows" }));
    expect(changesStore.getState().changesQueue.map((c) => c.oldData)).toEqual([
      { id: 1 },
      { id: 2, body: "short", doc: { a: 1 } },
    ]);
    expect(cellReads()).toEqual([]);
  });

  it("of 20 MB open in the editor that draws only what is in view, holding the whole text; unchanged, they stage nothing", async () => {
    await openPosts();
    fireEvent.doubleClick(cell(0, 1));
    const field = await screen.findByRole("group", { name: "Edit body" });
    await waitFor(() => expect((field as unknown as { value: string }).value).toHaveLength(HUGE_TEXT.length));
    expect(field.querySelector("textarea")).toBeNull();
    fireEvent.keyDown(field.querySelector(".cm-content")!, { key: "Enter" });
    await waitFor(() => expect(screen.queryByRole("group", { name: "Edit body" })).toBeNull());
    expect(changesStore.getState().changesQueue).toEqual([]);
  });

  it("show whole in the JSON viewer, read once, and copy whole", async () => {
    const clipboard = installFakeClipboard();
    await openPosts();
    fireEvent.click(within(cell(0, 2)).getByRole("button"));
    const viewer = screen.getByRole("dialog", { name: "JSON" });
    await waitFor(() => expect(viewer.querySelector("pre")?.textContent).toMatch(/^\{\n {2}"key0": 0,/));
    expect(cellReads().map((args) => args.column)).toEqual(["doc"]);
    fireEvent.click(within(viewer).getByRole("button", { name: "Copy to clipboard" }));
    await waitFor(() => expect(clipboard.text).toBe(JSON.stringify(WHOLE_DOC, null, 2)));
    fireEvent.keyDown(window, { key: "Escape" });

    fireEvent.click(cell(0, 1));
    fireEvent.keyDown(screen.getByRole("grid"), { key: "c", ctrlKey: true });
    await waitFor(() => expect(clipboard.text).toHaveLength(WHOLE_TEXT.length));
    expect(cellReads().map((args) => args.column)).toEqual(["doc", "body"]);
  });

  it("reach the exports whole", async () => {
    const exported: CellValue[][][] = [];
    const exports: GridExports = {
      exportRows: (rows) => void exported.push(rows),
      copyRowsJson: () => {},
      copyRowsCsv: () => {},
      copyRowsSqlInsert: () => {},
    };
    await openPosts(exports);
    fireEvent.click(screen.getByRole("button", { name: /Export/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: "CSV" }));
    await waitFor(() => expect(exported).toHaveLength(1));
    expect((exported[0]![0]![1] as string).length).toBe(WHOLE_TEXT.length);
    expect(exported[0]![0]![2]).toEqual(WHOLE_DOC);
    expect(exported[0]![1]).toEqual([2, "short", { a: 1 }]);
  });

  it("of a query result say so in the viewer, are never read again, and stop the exports of their rows", async () => {
    const result = page();
    render(
      <ResultGrid
        connectionId="pg"
        dbType="postgresql"
        selectionTab={null}
        columns={COLUMNS}
        rows={result.rows}
        cuts={cutCellsOf(result.cut_cells)}
        hiddenColumns={[]}
      />,
    );
    fireEvent.click(within(cell(0, 2)).getByRole("button"));
    const viewer = screen.getByRole("dialog", { name: "JSON" });
    expect(within(viewer).getByText("Only the first 64 KiB of 642 KiB are shown.")).toBeInTheDocument();
    expect(viewer.querySelector("pre")!.textContent).toBe(DOC_TEXT.slice(0, PREFIX));
    expect(cellReads()).toEqual([]);

    const cuts = cutCellsOf(result.cut_cells);
    await expect(wholeRows(result.rows, [0, 1], cuts, undefined)).rejects.toThrow(CUT_ROWS_REFUSED);
    expect(await wholeRows([result.rows[1]!], [1], cuts, undefined)).toEqual([[2, "short", { a: 1 }]]);
  });
});
