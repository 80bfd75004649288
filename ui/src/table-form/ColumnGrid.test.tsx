import { act, configure, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ColumnInfo } from "../api/types";
import { editTableOpening } from "./explorerForms";
import { catalogStore } from "../stores/catalogStore";
import { tabStore } from "../stores/tabStore";
import { renderFormTab } from "../test/formTabs";
import { installFakeBridge, type SentCommand } from "../test/fakeBridge";
import { column, PG_SHOP, resetWorkspace } from "../test/queueRecords";
import { connection } from "../test/records";

// Every drawing of a row asks its sortable state once, so counting those asks counts the rows
// drawn. The library itself still does all the work.
const rowsDrawn = vi.hoisted(() => ({ count: 0 }));
vi.mock("@dnd-kit/sortable", async (original) => {
  const sortable = await original<typeof import("@dnd-kit/sortable")>();
  return {
    ...sortable,
    useSortable: (...args: Parameters<typeof sortable.useSortable>) => {
      rowsDrawn.count++;
      return sortable.useSortable(...args);
    },
  };
});

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const COLUMNS: ColumnInfo[] = Array.from({ length: 12 }, (_, i) => column(`c${i + 1}`));
const wide = { name: "wide", schema: "public", table_type: "BASE TABLE" };

let sent: SentCommand[];
let replies: ((statements: string[]) => void)[];

beforeEach(() => {
  tabStore.getState().reset();
  resetWorkspace(PG_SHOP);
  catalogStore.setState({ connections: [connection({ id: "pg", db_type: "postgresql" })] });
  replies = [];
  sent = installFakeBridge({
    build_object_ddl: () => new Promise<string[]>((resolve) => replies.push(resolve)),
    get_tablespaces: () => [],
    get_constraints: () => [],
    get_table_rebuild_readiness: () => ({ ok: true, reasons: [] }),
  });
});

const previewAsks = () => sent.filter((c) => c.cmd === "build_object_ddl").length;

/** The form of a 12-column table, shown, with its first preview answered. */
async function openWideForm() {
  renderFormTab(editTableOpening(wide, COLUMNS));
  await screen.findByLabelText("Column 12 name");
  await waitFor(() => expect(replies.length).toBeGreaterThan(0));
  act(() => replies.splice(0).forEach((reply) => reply(["-- unchanged"])));
}

describe("the column grid draws only the row that changed", () => {
  it.each([
    ["a name", () => fireEvent.change(screen.getByLabelText("Column 7 name"), { target: { value: "c7x" } })],
    ["a type", () => fireEvent.change(screen.getByLabelText("Column 7 type"), { target: { value: "int8" } })],
    ["a length", () => fireEvent.change(screen.getByLabelText("Column 7 parameters"), { target: { value: "12" } })],
    ["Has default", () => fireEvent.click(within(screen.getAllByRole("row")[7]!).getByLabelText("Has default"))],
  ])("when %s changes, and again when its preview lands", async (_what, change) => {
    await openWideForm();
    const asked = previewAsks();
    rowsDrawn.count = 0;
    change();
    expect(rowsDrawn.count).toBe(1);
    await waitFor(() => expect(previewAsks()).toBe(asked + 1));
    act(() => replies.splice(0).forEach((reply) => reply(["ALTER TABLE wide"])));
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    await waitFor(() => expect(document.querySelector(".cm-content")?.textContent).toBe("ALTER TABLE wide"));
    expect(rowsDrawn.count).toBe(1);
  });
});
